#!/bin/sh
# Installs the Debian packages of a set, when they are missing, and any packages named:
#   install-deps.sh build [PACKAGE...]   what building the programs needs (make demo)
#   install-deps.sh [test] [PACKAGE...]  everything the build, the tests and the package need
#   install-deps.sh --list SET           the packages of the set, one a line, nothing installed
set -eu
list=""
[ "${1:-}" != --list ] || { list=yes; shift; }
build="g++ cmake ninja-build make"
test="$build pkg-config libgtest-dev libvterm-dev libncurses-dev ncurses-term foot-terminfo kitty-terminfo tmux dpkg-dev debhelper groff-base man-db mandoc ansible-core lintian e2fsprogs mount util-linux openssh-server openssh-client python3-voluptuous python3"
case "${1:-}" in
  build) shift; packages="$build $*" ;;
  test) shift; packages="$test $*" ;;
  *) packages="$test $*" ;;
esac
if [ -n "$list" ]; then
  printf '%s\n' $packages
  exit 0
fi
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y --no-install-recommends $missing || {
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends $missing
}
