#!/bin/sh
# Formats a manual page with every warning on, by groff, mandoc and man -l, and checks
# that none of them has anything to say, and that the page names the package's version.
# Usage: check_manual_page.sh PAGE VERSION   (PAGE: NAME.1, or NAME.1.gz)
set -eu
. "$(dirname "$0")/check_lib.sh"

page=$1
version=$2
heading=$(basename "$page" | sed 's/\.1\(\.gz\)\{0,1\}$//' | tr 'a-z' 'A-Z')
case "$page" in
  *.gz) gzip -dc -- "$page" >"$scratch/page.1" ;;
  *) cp -- "$page" "$scratch/page.1" ;;
esac

# check NAME COMMAND...: the command must succeed and write nothing to standard error.
check() {
  name=$1
  shift
  status=0
  "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
  if [ "$status" -ne 0 ] || [ -s "$scratch/err" ]; then
    cat "$scratch/err"
    [ "$name" = man_renders ] || cat "$scratch/out"
    fail "$name" "$* exited with $status"
  else
    pass "$name"
  fi
}

check groff_warnings groff -t -ww -b -man -z "$scratch/page.1"
# -W warning: mandoc's style hints are its own taste, warnings and errors are faults.
check mandoc_lint mandoc -Tlint -W warning "$scratch/page.1"
MANWIDTH=80 check man_renders man --warnings -l "$page"
grep -q "^$heading(1)" "$scratch/out" ||
  fail man_renders "no $heading(1) heading in what man -l gave"

if grep -q "^\.TH $heading 1 \"[0-9-]*\" \"dornake-setup $version\"" "$scratch/page.1"; then
  pass names_version
else
  fail names_version "no dornake-setup $version in $(grep '^\.TH' "$scratch/page.1")"
fi
finish
