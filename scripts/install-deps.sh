#!/bin/sh
# Installs the Debian packages that the build and the tests need, when they are missing.
set -eu
packages="g++ cmake ninja-build make pkg-config libgtest-dev libvterm-dev libncurses-dev ncurses-term foot-terminfo kitty-terminfo tmux dpkg-dev groff-base man-db mandoc ansible-core lintian e2fsprogs mount util-linux openssh-server openssh-client python3-voluptuous $*"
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
