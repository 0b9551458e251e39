#!/bin/sh
# Builds and runs every fuzzer, each for a bounded time.
# Usage: fuzz/run.sh [seconds per fuzzer] [fuzzer names...]
#   (default 30 seconds each, the disk fuzzer four times as long or
#   QB_FUZZ_DISK_SECONDS; all of fuzz/*_fuzz.cpp). Exits non-zero on a crash.
# Seeds: fuzz/corpus for lines_fuzz, fuzz/corpus-<name> for <name>_fuzz;
# disk_fuzz's are disk images made afresh by fuzz/disk_seeds.sh.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
[ $# -gt 0 ] && shift
out=${QB_FUZZ_OUT:-$root/build-fuzz}
"$root/fuzz/build.sh" "$out" >/dev/null
if [ $# -gt 0 ]; then
    names="$*"
else
    names=$(for f in "$root"/fuzz/*_fuzz.cpp; do basename "$f" .cpp; done)
fi
for name in $names; do
    short=${name%_fuzz}
    seeds="$root/fuzz/corpus-$short"
    [ "$short" = lines ] && seeds="$root/fuzz/corpus"
    # New inputs go to the build folder; the seeds in the tree stay as they are.
    mkdir -p "$out/corpus-$short"
    if [ "$short" = disk ]; then
        seeds="$out/seeds-disk"
        "$root/fuzz/disk_seeds.sh" "$seeds"
    fi
    [ -d "$seeds" ] || seeds=""
    max_len=65536
    [ "$short" = lines ] && max_len=4096
    [ "$short" = disk ] && max_len=131072
    # The disk images' crafted seeds (VHD block sizes, a table over the
    # header) need longer than the others to be mutated into their faults.
    time=$seconds
    if [ "$short" = disk ]; then
        time=${QB_FUZZ_DISK_SECONDS:-$((seconds * 4))}
    fi
    echo "fuzzing $name for $time s"
    "$out/$name" -max_total_time="$time" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
        -artifact_prefix="$out/$name-" "$out/corpus-$short" $seeds
done
