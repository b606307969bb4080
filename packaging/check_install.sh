#!/bin/sh
# Installs the build into a scratch prefix as `cmake --install` does for a user, checks
# that exactly the program, the stand-in interpreter, the manual pages, the bash completion
# and the documentation land in their places, that the pages render, and that the installed
# program runs from there.
# Usage: check_install.sh CMAKE BUILD_DIR VERSION
set -eu
. "$(dirname "$0")/check_lib.sh"

prefix="$scratch/prefix"
must install "$1" --install "$2" --prefix "$prefix"

(cd "$prefix" && find . -mindepth 1 \( -type f -o -type l \) -printf '%m %p\n' | sort) \
  >"$scratch/installed"
sort >"$scratch/expected" <<'LIST'
644 ./share/ansible/plugins/modules/dornake_config.py
644 ./share/bash-completion/completions/dornake-setup
644 ./share/doc/dornake-setup/NEWS.md
644 ./share/doc/dornake-setup/README.md
644 ./share/doc/dornake-setup/copyright
644 ./share/doc/dornake-setup/examples/DORNAKE.CFG
644 ./share/doc/dornake-setup/examples/DORNAKE2.DOC
644 ./share/man/man1/dornake-command.1.gz
644 ./share/man/man1/dornake-setup.1.gz
755 ./bin/dornake-command
755 ./bin/dornake-setup
LIST
if diff -u "$scratch/expected" "$scratch/installed"; then
  pass installed_files
else
  fail installed_files "the installed files and their modes differ (- expected, + installed)"
fi

check_installed "$prefix" "$3"
finish
