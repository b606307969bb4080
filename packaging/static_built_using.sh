#!/bin/sh
# The source packages of the static libstdc++ and libgcc that COMPILER links into
# dornake-setup, as a Static-Built-Using field names them: "gcc-12 (= 12.2.0-14)".
# Usage: static_built_using.sh COMPILER
set -eu
sources=$(
  for library in libstdc++.a libgcc.a; do
    path=$("$1" -print-file-name="$library")
    # A compiler that doesn't find the library gives its bare name back.
    [ "$path" != "$library" ] || continue
    path=$(readlink -f "$path")
    package=$(dpkg-query -S "$path" | sed -n 's/^\([^ :,]*\)\(:[^ :]*\)\{0,1\}: .*/\1/p' | head -n 1)
    [ -n "$package" ] || { echo "static_built_using.sh: no package holds $path" >&2; exit 1; }
    dpkg-query -W -f='${source:Package} (= ${source:Version})\n' "$package"
  done
)
[ -n "$sources" ] || { echo "static_built_using.sh: $1 links no static libstdc++" >&2; exit 1; }
printf '%s\n' "$sources" | sort -u | paste -s -d, - | sed 's/,/, /g'
