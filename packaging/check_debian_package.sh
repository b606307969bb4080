#!/bin/sh
# Builds the Debian package with `cpack -G DEB`, as the README says, and checks its file
# list, its fields (dependencies found by dpkg-shlibdeps, the print spooler only
# recommended), its changelog and copyright, that lintian finds nothing in it, and that
# the programs unpacked from it render their pages and run.
# Usage: check_debian_package.sh CPACK BUILD_DIR VERSION UPSTREAM_VERSION MAINTAINER RELEASED
#   RELEASED: ON for a build like a released package's (GCC, optimised and fortified,
#   without sanitizers); the package of any other build is no package to lint.
set -eu
. "$(dirname "$0")/check_lib.sh"

version=$3
upstream_version=$4
maintainer=$5
released=$6
# Under umask 002 too, the package's folders are 0755 (the list below); built again (its
# files staged anew, seconds later) under umask 077 with the same SOURCE_DATE_EPOCH, the
# package is the same bytes.
export SOURCE_DATE_EPOCH=1799150400
umask 002
must cpack "$1" -G DEB --config "$2/CPackConfig.cmake" -B "$scratch/out"
umask 077
must cpack_again "$1" -G DEB --config "$2/CPackConfig.cmake" -B "$scratch/again"
umask 022
unset SOURCE_DATE_EPOCH
package="$scratch/out/dornake-setup_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$package" ]; then
  fail package_name "no $package; cpack made: $(ls "$scratch/out")"
  finish
fi
pass package_name
if cmp -s "$package" "$scratch/again/$(basename "$package")"; then
  pass reproducible
else
  fail reproducible "two builds under SOURCE_DATE_EPOCH=1799150400 (umask 002, 077) differ"
fi

dpkg-deb -c "$package" | awk '{ print $1, $2, $6 }' | sort >"$scratch/listed"
sort >"$scratch/expected" <<'LIST'
drwxr-xr-x root/root ./
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/dornake-command
-rwxr-xr-x root/root ./usr/bin/dornake-setup
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/ansible/
drwxr-xr-x root/root ./usr/share/ansible/plugins/
drwxr-xr-x root/root ./usr/share/ansible/plugins/modules/
-rw-r--r-- root/root ./usr/share/ansible/plugins/modules/dornake_config.py
drwxr-xr-x root/root ./usr/share/bash-completion/
drwxr-xr-x root/root ./usr/share/bash-completion/completions/
-rw-r--r-- root/root ./usr/share/bash-completion/completions/dornake-setup
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/dornake-setup/
-rw-r--r-- root/root ./usr/share/doc/dornake-setup/NEWS.md.gz
-rw-r--r-- root/root ./usr/share/doc/dornake-setup/README.md.gz
-rw-r--r-- root/root ./usr/share/doc/dornake-setup/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/dornake-setup/copyright
drwxr-xr-x root/root ./usr/share/doc/dornake-setup/examples/
-rw-r--r-- root/root ./usr/share/doc/dornake-setup/examples/DORNAKE.CFG
-rw-r--r-- root/root ./usr/share/doc/dornake-setup/examples/DORNAKE2.DOC
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/dornake-setup
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/dornake-command.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/dornake-setup.1.gz
LIST
if diff -u "$scratch/expected" "$scratch/listed"; then
  pass file_list
else
  fail file_list "dpkg-deb -c differs (- expected, + in the package)"
fi

# field NAME EXTENDED_REGEX: the control field must match the pattern as a whole.
field() {
  value=$(dpkg-deb -f "$package" "$1")
  if printf '%s\n' "$value" | grep -Eqx -- "$2"; then
    pass "field_$1"
  else
    fail "field_$1" "\"$value\" does not match $2"
  fi
}
field Package 'dornake-setup'
field Version "$(printf '%s' "$version" | sed 's/\./\\./g')"
field Architecture "$(dpkg --print-architecture)"
field Section 'utils'
field Priority 'optional'
field Maintainer "$(printf '%s' "$maintainer" | sed 's/[].[\\*^$+?(){}|]/\\&/g')"
printf '%s\n' "$maintainer" | grep -Eqx '[^<>]+ <[^<>@ ]+@[^<>@ ]+>' ||
  fail maintainer_address "\"$maintainer\" is no name and address"
field Recommends 'cups-client \| lpr'
field Suggests 'ansible-core \| ansible'
depends=$(dpkg-deb -f "$package" Depends)
# The libraries the programs link, each with its least version, found by dpkg-shlibdeps.
for library in libc6 libstdc++6 libgcc-s1; do
  if printf '%s\n' "$depends" | tr ',' '\n' | grep -Eq "^ *$(printf '%s' "$library" |
    sed 's/+/\\+/g') \(>= [^)]+\)$"; then
    pass "depends_$library"
  else
    fail "depends_$library" "Depends: $depends"
  fi
done
# Printing is optional: nothing of the spooler is required.
case "$depends" in
  *cups* | *lpr*) fail depends_no_spooler "Depends: $depends" ;;
  *) pass depends_no_spooler ;;
esac
field Description 'set-up program of the Dornake invoicing application'
# The static libstdc++ and libgcc that dornake-setup carries, named by their source package.
if [ "$released" = ON ]; then
  field Static-Built-Using 'gcc-[0-9]+ \(= [^)]+\)'
fi

dpkg-deb -x "$package" "$scratch/root"
doc="$scratch/root/usr/share/doc/dornake-setup"
for program in dornake-setup dornake-command; do
  if readelf -S "$scratch/root/usr/bin/$program" | grep -Eq '\.(symtab|debug_info|comment)'; then
    fail "stripped_$program" "the packaged $program has a symbol table, debug information or .comment"
  else
    pass "stripped_$program"
  fi
done

# dornake-setup carries libstdc++ and libgcc for a quicker start: only the C library (and
# its loader) is loaded with it. (Builds under the sanitizers keep the shared runtime.)
needed=$(readelf -d "$scratch/root/usr/bin/dornake-setup" |
  sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')
if [ "$released" != ON ]; then
  echo "setup_needs_only_libc: not checked in a build unlike a released one"
elif printf '%s\n' "$needed" | grep -Eqx '(libc\.so\.6 |ld-linux[^ ]*\.so\.[0-9] )+'; then
  pass setup_needs_only_libc
else
  fail setup_needs_only_libc "dornake-setup needs: $needed"
fi

# README and NEWS, compressed, are the project's; what the README links to is in the package
# or in the source tree, and then its paragraph on the package (the one that names
# README.md.gz) says so.
for text in README.md NEWS.md; do
  if gzip -dc "$doc/$text.gz" | cmp -s - "$here/../$text"; then
    pass "compressed_$text"
  else
    fail "compressed_$text" "$doc/$text.gz is not $text compressed"
  fi
done
gzip -dc "$doc/README.md.gz" >"$scratch/README.md"
note=$(awk '/README\.md\.gz/ { found = 1 } /^$/ { if (found) exit; paragraph = "" } { paragraph = paragraph " " $0 }
  END { print paragraph }' "$scratch/README.md")
for target in $(grep -o '\]([^)#:]*)' "$scratch/README.md" | sed 's/^\](//; s/)$//' | sort -u); do
  if [ -e "$doc/$target" ] || [ -e "$doc/$target.gz" ]; then
    pass "readme_link_$target"
  elif [ -e "$here/../$target" ] && printf '%s' "$note" | grep -Fq "${target%%/*}"; then
    pass "readme_link_$target"
  else
    fail "readme_link_$target" "neither in the package nor said to be in the source tree"
  fi
done

# The changelog's top entry is this version, signed by the package's maintainer.
gzip -dc "$doc/changelog.Debian.gz" >"$scratch/changelog"
for item in "Version $version" "Maintainer $maintainer" "Distribution unstable"; do
  got=$(dpkg-parsechangelog -l "$scratch/changelog" -S "${item%% *}")
  if [ "$got" = "${item#* }" ]; then
    pass "changelog_${item%% *}"
  else
    fail "changelog_${item%% *}" "\"$got\", expected \"${item#* }\""
  fi
done

# The copyright file in the machine-readable format, with the licence text of LICENSE.
if head -n 1 "$doc/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
  grep -qx 'License: Expat' "$doc/copyright"; then
  pass copyright_format
else
  fail copyright_format "no DEP-5 header or no Expat licence: $(head -n 3 "$doc/copyright")"
fi
sed -n '/^ Permission/,$p' "$doc/copyright" | sed 's/^ //; s/^\.$//' >"$scratch/license"
sed -n '/^Permission/,$p' "$here/../LICENSE" >"$scratch/license.expected"
if diff -u "$scratch/license.expected" "$scratch/license"; then
  pass copyright_license
else
  fail copyright_license "the licence in copyright differs from LICENSE"
fi

# Debian's own checks; infos too, so that each one left is overridden with its reason.
if [ "$released" != ON ]; then
  echo "lintian: not run on the package of a build unlike a released one"
elif (cd "$scratch" && lintian --fail-on error,warning,info --display-info "$package") >"$scratch/lintian" 2>&1; then
  pass lintian
else
  cat "$scratch/lintian"
  fail lintian "lintian found something in the package"
fi

# The module is where ansible-core looks without configuration, and the unpacked one
# changes a shop through the unpacked program, as `ansible localhost -m dornake_config`
# does after apt install.
if command -v ansible >/dev/null; then
  modules=/usr/share/ansible/plugins/modules
  if env -u ANSIBLE_LIBRARY ANSIBLE_HOME="$scratch/ansible" ansible-config dump </dev/null 2>/dev/null | grep '^DEFAULT_MODULE_PATH' | grep -q "'$modules'"; then
    pass module_path
  else
    fail module_path "$modules is not in ansible-core's DEFAULT_MODULE_PATH"
  fi
  mkdir "$scratch/shop"
  cp "$doc/examples/DORNAKE.CFG" "$scratch/shop/"
  if ANSIBLE_LIBRARY="$scratch/root$modules" ANSIBLE_HOME="$scratch/ansible" ANSIBLE_LOCALHOST_WARNING=0 \
    ANSIBLE_NOCOLOR=1 ansible localhost -c local -e ansible_python_interpreter=/usr/bin/python3 \
    -m dornake_config -a "path=$scratch/shop city=Venice executable=$scratch/root/usr/bin/dornake-setup" \
    </dev/null >"$scratch/ansible.log" 2>&1 && grep -q 'CHANGED' "$scratch/ansible.log" &&
    [ "$(sed -n 3p "$scratch/shop/DORNAKE.CFG")" = "$(printf 'Venice\r')" ]; then
    pass module_runs
  else
    cat "$scratch/ansible.log"
    fail module_runs "ansible -m dornake_config did not change the shop"
  fi
else
  echo "the packaged module: not run without ansible (scripts/install-deps.sh installs ansible-core)"
fi

# The package's own programs, unpacked, run as installed ones do.
check_installed "$scratch/root/usr" "$upstream_version"
finish
