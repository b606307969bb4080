#!/bin/sh
# Builds the Debian package with `cpack -G DEB`, as the README says, and checks its file
# list, its fields (dependencies found by dpkg-shlibdeps, the print spooler only
# recommended), and that the program unpacked from it renders its page and runs.
# Usage: check_debian_package.sh CPACK BUILD_DIR VERSION
set -eu
. "$(dirname "$0")/check_lib.sh"

version=$3
must cpack "$1" -G DEB --config "$2/CPackConfig.cmake" -B "$scratch/out"
package="$scratch/out/dornake-setup_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$package" ]; then
  fail package_name "no $package; cpack made: $(ls "$scratch/out")"
  finish
fi
pass package_name

dpkg-deb -c "$package" | awk '{ print $1, $2, $6 }' | sort >"$scratch/listed"
sort >"$scratch/expected" <<'LIST'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/dornake-command
-rwxr-xr-x root/root ./usr/bin/dornake-setup
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/dornake-setup/
-rw-r--r-- root/root ./usr/share/doc/dornake-setup/README.md
drwxr-xr-x root/root ./usr/share/doc/dornake-setup/examples/
-rw-r--r-- root/root ./usr/share/doc/dornake-setup/examples/DORNAKE.CFG
-rw-r--r-- root/root ./usr/share/doc/dornake-setup/examples/DORNAKE2.DOC
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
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
field Maintainer '[^<>]+ <[^<>@ ]+@[^<>@ ]+>'
field Recommends 'cups-client \| lpr'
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

dpkg-deb -x "$package" "$scratch/root"
for program in dornake-setup dornake-command; do
  if readelf -S "$scratch/root/usr/bin/$program" | grep -Eq '\.(symtab|debug_info)'; then
    fail "stripped_$program" "the packaged $program has a symbol table or debug information"
  else
    pass "stripped_$program"
  fi
done

# The package's own programs, unpacked, run as installed ones do.
sub_check check_manual_page.sh "$scratch/root/usr/share/man/man1/dornake-setup.1.gz" "$version"
sub_check check_installed_program.sh "$scratch/root/usr/bin"
finish
