#!/bin/sh
# CI: every fuzz target for a short, bounded time (FUZZ_SECONDS each, 20 by default).
# Fails when a target finds an input that crashes, hangs or breaks one of its checks.
set -eu
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
for target in key_decoder settings_loader entry_line terminfo_file; do
  echo "== fuzzing $target for $seconds s"
  scripts/fuzz.sh "$target" "$seconds"
done
