#!/bin/sh
# Builds the packages as Debian does, `dpkg-buildpackage -us -uc -b` on a copy of the source
# under umask 002 (the tests left out: the suite runs them anyway), and checks that the
# package holds the files of `cpack -G DEB` with the same fields (Static-Built-Using
# included where the configured build is one like a released one), that its debug symbols
# are those of both programs, that lintian finds nothing in either, that every
# Build-Depends is installed here and by scripts/install-deps.sh, and that a build without
# the tests has a `test` target with nothing to run.
# Usage: check_debian_build.sh CPACK BUILD_DIR SOURCE_DIR CXX RELEASED
#   RELEASED: ON where the configured build links and is built as a released package's
#   (GCC, without sanitizers), so that cpack's package has the same fields.
set -eu
. "$(dirname "$0")/check_lib.sh"

cpack=$1
build=$2
source=$3
cxx=$4
released=$5
arch=$(dpkg --print-architecture)
version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version)

if (cd "$source" && dpkg-checkbuilddeps) >"$scratch/builddeps" 2>&1; then
  pass build_depends_installed
else
  fail build_depends_installed "$(cat "$scratch/builddeps")"
fi
# And scripts/install-deps.sh installs them on a fresh machine: all of them with the tests'
# set, those a build without the tests needs (debhelper aside) with the build's set.
build_depends() {  # the names, each once a line, of those with profile $1 (all: "")
  awk '/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); print; next } on && /^[^ ]/ { exit }
    on { print }' "$source/debian/control" |
    tr ',' '\n' | grep -v "^ *$" | grep -v -- "$1" | sed 's/^ *\([^ ]*\).*/\1/; s/^debhelper-compat$/debhelper/'
}
for set in test build; do
  if [ "$set" = test ]; then needed=$(build_depends "^$"); else needed=$(build_depends "<!nocheck>" | grep -vx debhelper); fi
  absent=$(printf '%s\n' "$needed" | grep -vxF "$("$source/scripts/install-deps.sh" --list "$set")" || true)
  if [ -z "$absent" ]; then
    pass "install_deps_$set"
  else
    fail "install_deps_$set" "scripts/install-deps.sh $set lacks: $(echo $absent)"
  fi
done

# The source as a packager unpacks it: no build trees, no results of an earlier build.
mkdir "$scratch/src"
tar -C "$source" --exclude='./build*' --exclude=./.git --exclude='./obj-*' \
  --exclude=./debian/dornake-setup --exclude=./debian/.debhelper --exclude=./debian/files \
  --exclude='./debian/*.substvars' --exclude=./debian/debhelper-build-stamp -cf - . |
  tar -C "$scratch/src" -xf -
umask 002
must dpkg_buildpackage sh -c "cd '$scratch/src' &&
  DEB_BUILD_OPTIONS='nocheck parallel=4' dpkg-buildpackage -us -uc -b -Pnocheck"
umask 022
package=$scratch/dornake-setup_${version}_$arch.deb
debug=$scratch/dornake-setup-dbgsym_${version}_$arch.deb
for made in "$package" "$debug" "$scratch/dornake-setup_${version}_$arch.buildinfo" \
  "$scratch/dornake-setup_${version}_$arch.changes"; do
  [ -f "$made" ] || { fail built "no $(basename "$made"); made: $(ls "$scratch")"; finish; }
done
pass built

# The same files, modes and owners as the package of `make package`.
must cpack "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/cpack"
listing() { dpkg-deb -c "$1" | awk '{ print $1, $2, $6 }' | sort; }
listing "$scratch/cpack/dornake-setup_${version}_$arch.deb" >"$scratch/cpack.list"
listing "$package" >"$scratch/debian.list"
if diff -u "$scratch/cpack.list" "$scratch/debian.list"; then
  pass same_files_as_cpack
else
  fail same_files_as_cpack "dpkg-buildpackage's package differs (- cpack's, + dpkg-buildpackage's)"
fi
fields="Package Version Architecture Section Priority Recommends Suggests Description"
[ "$released" != ON ] || fields="$fields Depends Static-Built-Using"
for name in $fields; do
  ours=$(dpkg-deb -f "$package" "$name")
  theirs=$(dpkg-deb -f "$scratch/cpack/dornake-setup_${version}_$arch.deb" "$name")
  if [ -n "$ours" ] && [ "$ours" = "$theirs" ]; then
    pass "same_field_$name"
  else
    fail "same_field_$name" "\"$ours\" here, \"$theirs\" in cpack's package"
  fi
done
expected=$("$here/static_built_using.sh" "$cxx")
got=$(dpkg-deb -f "$package" Static-Built-Using)
if printf '%s\n' "$got" | grep -Eqx 'gcc-[0-9]+ \(= [^)]+\)(, [^ ]+ \(= [^)]+\))*' &&
  [ "$got" = "$expected" ]; then
  pass static_built_using
else
  fail static_built_using "\"$got\", expected \"$expected\""
fi

# The debug symbols: one file per build ID, one build ID per program.
dpkg-deb -x "$package" "$scratch/root"
dpkg-deb -x "$debug" "$scratch/debug"
ids=$(dpkg-deb -f "$debug" Build-Ids)
for program in dornake-setup dornake-command; do
  id=$(readelf -n "$scratch/root/usr/bin/$program" | sed -n 's/^ *Build ID: //p')
  file=$scratch/debug/usr/lib/debug/.build-id/$(printf '%s' "$id" | cut -c1-2)/$(printf '%s' "$id" | cut -c3-).debug
  case " $ids " in
    *" $id "*) [ -f "$file" ] && pass "debug_symbols_$program" ||
      fail "debug_symbols_$program" "no $file" ;;
    *) fail "debug_symbols_$program" "build ID \"$id\" not among \"$ids\"" ;;
  esac
done

# Debian's own checks of the build's .changes: both packages and the .buildinfo.
if (cd "$scratch" && lintian --fail-on error,warning,info --display-info \
  "dornake-setup_${version}_$arch.changes") >"$scratch/lintian" 2>&1; then
  pass lintian
else
  cat "$scratch/lintian"
  fail lintian "lintian found something in dpkg-buildpackage's packages"
fi

# Built without the tests, dh_auto_test (the `test` target) has nothing to run.
if (cd "$scratch/src" && dh_auto_test --buildsystem=cmake+ninja) >"$scratch/test.log" 2>&1; then
  pass test_target_without_tests
else
  cat "$scratch/test.log"
  fail test_target_without_tests "dh_auto_test failed on a build without the tests"
fi
finish
