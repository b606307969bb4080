#!/bin/sh
# Runs one libFuzzer target for a given time: scripts/fuzz.sh <target> <seconds>
# Targets: key_decoder, settings_loader, entry_line, terminfo_file. Builds the "fuzz"
# preset first.
# The seeds in fuzz/corpus/<target> are read; inputs found to reach new code go to
# build-fuzz/corpus/<target>, and an input that fails is kept in build-fuzz/artifacts.
set -eu
if [ $# -ne 2 ]; then
  echo "usage: $0 <target> <seconds>" >&2
  exit 2
fi
target=$1
seconds=$2
cd "$(dirname "$0")/.."

case $target in
  key_decoder) max_len=512 ;;
  entry_line) max_len=1024 ;;
  # Long enough for an item past the longest one that is read whole.
  settings_loader) max_len=70000 ;;
  # Past the largest entry the reader takes (32 KiB).
  terminfo_file) max_len=33000 ;;
  *)
    echo "$0: no fuzz target '$target'" >&2
    exit 2
    ;;
esac

# Debian's clang; the fuzzer's runtime comes in the libclang-rt package of its version.
scripts/install-deps.sh clang
scripts/install-deps.sh "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target "${target}_fuzz"

work=build-fuzz/corpus/$target
artifacts=build-fuzz/artifacts
mkdir -p "$work" "$artifacts"
exec "build-fuzz/fuzz/${target}_fuzz" "$work" "fuzz/corpus/$target" \
  -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$artifacts/$target-"
