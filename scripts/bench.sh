#!/bin/sh
# The benchmarks: bytes on the wire, work per key and start-up of the real program,
# beside their lower bounds and its peers (the same form with ncurses, `dialog --form`,
# a C program that only writes the frame). Prints a table and writes the same figures
# to <build>/bench.json and, after a whole run with every part measured, the table to
# README.md. Further arguments go to dornake_bench (--runs N, --only PART); a run with
# them leaves the README alone.
#   scripts/bench.sh [build-directory [dornake_bench options]]    (default: build)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
[ $# -gt 0 ] && shift

scripts/install-deps.sh
# valgrind counts the instructions, strace the system calls, dialog is the peer:
# without them the benchmark says what it could not measure and shows the rest.
for tool in valgrind strace dialog; do
  scripts/install-deps.sh "$tool" || echo "bench: $tool could not be installed; its figures are left out"
done

if [ "$build" = build ]; then
  cmake --preset default
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --target dornake_bench
"$build/bench/dornake_bench" --setup "$build/dornake-setup" \
  --work-bench "$build/bench/work_bench" --ncurses-form "$build/bench/ncurses_form" \
  --ncurses-form-c "$build/bench/ncurses_form_c" \
  --frame-floor "$build/bench/frame_floor" --json "$build/bench.json" "$@"
if [ $# -eq 0 ]; then
  scripts/bench_readme.py "$build/bench.json" README.md
  echo "README.md: its table of figures rewritten from $build/bench.json"
fi
