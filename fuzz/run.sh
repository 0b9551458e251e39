#!/bin/sh
# Builds and runs the line-engine fuzzer for a bounded time.
# Usage: fuzz/run.sh [seconds]   (default 60). Exits non-zero on a crash.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out=${QB_FUZZ_OUT:-$root/build-fuzz}
"$root/fuzz/build.sh" "$out" >/dev/null
# New inputs go to the build folder; the seeds in the tree stay as they are.
mkdir -p "$out/corpus"
"$out/lines_fuzz" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$out/" \
    "$out/corpus" "$root/fuzz/corpus"
