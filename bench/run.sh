#!/usr/bin/env bash
# Benchmarks: the line scans (Google Benchmark), and a whole quillboot run to
# a finished floppy image timed beside what the same floppy takes with
# mkfs.fat -C and two mcopy runs on this machine, with the ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BENCH=ON -DQB_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target qb_bench quillboot
build-bench/bench/qb_bench

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
now() { date +%s%N; }
quillboot_run() {
  rm -rf "$work/c" "$work/a.img"
  cp -r examples/demo-c "$work/c"
  printf 'y\n\nn\n ' | env -u COMSPEC QUILLBOOT_DRIVE_C="$work/c" QUILLBOOT_DRIVE_A="$work/a.img" \
    build-bench/quillboot > /dev/null
}
tools_run() {
  rm -f "$work/b.img"
  mkfs.fat -C -n QUILLBOOT "$work/b.img" 1440 > /dev/null
  mcopy -i "$work/b.img" "$work/CONFIG.SYS" ::CONFIG.SYS
  mcopy -i "$work/b.img" "$work/AUTOEXEC.BAT" ::AUTOEXEC.BAT
}
quillboot_run
mcopy -i "$work/a.img" ::CONFIG.SYS "$work/CONFIG.SYS"
mcopy -i "$work/a.img" ::AUTOEXEC.BAT "$work/AUTOEXEC.BAT"

t0=$(now); for _ in $(seq "$runs"); do quillboot_run; done; t1=$(now)
for _ in $(seq "$runs"); do tools_run; done; t2=$(now)
q=$(( (t1 - t0) / runs / 1000 )); m=$(( (t2 - t1) / runs / 1000 ))
echo "whole quillboot run to a finished image: ${q} us per run (${runs} runs)"
echo "mkfs.fat -C plus two mcopy:             ${m} us per run"
awk -v q="$q" -v m="$m" 'BEGIN { printf "ratio quillboot / tools: %.2f\n", q / m }'
