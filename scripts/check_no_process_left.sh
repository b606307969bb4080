#!/bin/sh
# Run by ctest after every other test: fails when a process that the tests started is
# still running. Such a process names the build folder in its command line (the
# programs themselves, and the shells and tmux servers that start them). Those that are
# ending are given a few seconds.
set -eu
build="${1%/}/"

# This script and the processes that run it (ctest, make) are not the tests' own.
ancestors=" $$ "
pid=$$
while [ "$pid" -gt 1 ]; do
  pid=$(sed 's/^.*) [A-Za-z] \([0-9]*\).*$/\1/' "/proc/$pid/stat" 2>/dev/null) || break
  ancestors="$ancestors$pid "
done

left() {
  for file in $(grep -lsaF -e "$build" /proc/[0-9]*/cmdline); do
    pid=${file#/proc/}
    pid=${pid%/cmdline}
    case "$ancestors" in *" $pid "*) continue ;; esac
    line=$({ tr '\0' ' ' <"$file"; } 2>/dev/null) || continue
    [ -n "$line" ] && echo "  $pid: $line"
  done
}

deadline=$(($(date +%s) + 10))
while :; do
  found=$(left)
  [ -z "$found" ] && exit 0
  if [ "$(date +%s)" -ge "$deadline" ]; then
    echo "processes the tests started are still running:"
    echo "$found"
    exit 1
  fi
  sleep 0.2
done
