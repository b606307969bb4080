#!/bin/sh
# Formats the manual page with every warning on, by groff, mandoc and man -l, and checks
# that none of them has anything to say, and that the page names the program's version.
# Usage: check_manual_page.sh PAGE VERSION   (PAGE may be compressed)
set -eu
. "$(dirname "$0")/check_lib.sh"

page=$1
version=$2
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
grep -q '^DORNAKE-SETUP(1)' "$scratch/out" ||
  fail man_renders "no DORNAKE-SETUP(1) heading in what man -l gave"

if grep -q "^\.TH DORNAKE-SETUP 1 \"[0-9-]*\" \"dornake-setup $version\"" "$scratch/page.1"; then
  pass names_version
else
  fail names_version "no dornake-setup $version in $(grep '^\.TH' "$scratch/page.1")"
fi
finish
