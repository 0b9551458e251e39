#!/bin/sh
# Builds and runs the fuzzers (line engine, disk images) for a bounded time each.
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
# Disk images: seeds made by the independent tools, then mutated.
mkdir -p "$out/disk_corpus"
"$root/fuzz/disk_seeds.sh" "$out/disk_seeds"
"$out/disk_fuzz" -max_total_time="$seconds" -max_len=131072 -timeout=10 -rss_limit_mb=1024 \
    -artifact_prefix="$out/disk-" "$out/disk_corpus" "$out/disk_seeds"
