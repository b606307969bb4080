#!/bin/sh
# Fails when a source file of the tree is missing from CODE-MAP.md, or the map names a file
# that does not exist: check_code_map.sh <source folder>
set -eu
cd "$1"
map=CODE-MAP.md
listed=$(mktemp)
present=$(mktemp)
trap 'rm -f "$listed" "$present"' EXIT

# Each line of the map that describes a file begins "- `path`".
sed -n 's/^- `\([^`]*\)`.*/\1/p' "$map" | sort >"$listed"
# Hidden folders (.git) and build trees are no sources; what other tests make and remove
# meanwhile (a __pycache__ of the Ansible module's run) is passed over.
# Nor are dpkg-buildpackage's build tree and the package it stages.
find . \( -name '.?*' -o -path './build*' -o -name __pycache__ -o -path './obj-*' \
  -o -path ./debian/dornake-setup \) -prune -o -type f \
  \( -name '*.c' -o -name '*.cpp' -o -name '*.h' -o -name '*.sh' -o -name '*.py' \) -print 2>/dev/null |
  sed 's|^\./||' | sort >"$present"

status=0
missing=$(comm -13 "$listed" "$present")
if [ -n "$missing" ]; then
  echo "Not in $map:"
  echo "$missing"
  status=1
fi
stale=$(comm -23 "$listed" "$present")
if [ -n "$stale" ]; then
  echo "In $map but not in the tree:"
  echo "$stale"
  status=1
fi
twice=$(uniq -d "$listed")
if [ -n "$twice" ]; then
  echo "In $map more than once:"
  echo "$twice"
  status=1
fi
exit $status
