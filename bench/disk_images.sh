#!/usr/bin/env bash
# Benchmark of drive C: as a disk image: the same whole run (to a finished
# floppy) with the demo tree as a folder, on a small FAT16 disk image and
# on a sparse 8 GB FAT32 disk image, with the times and their ratios.
# Usage: bench/disk_images.sh [runs]   (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-10}
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BENCH=ON -DQB_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target quillboot >/dev/null
bin=$PWD/build-bench/quillboot
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
now() { date +%s%N; }

cp -r examples/demo-c "$work/c"
disk() {  # file, size, FAT size, partition type, mkfs.fat options
  truncate -s "$2" "$1"
  printf 'label: dos\nstart=2048, type=%s, bootable\n' "$4" | sfdisk -q "$1"
  local sectors
  sectors=$(sfdisk -d "$1" | sed -n 's/.*start= *2048, size= *\([0-9]*\).*/\1/p')
  mkfs.fat -F "$3" $5 --offset 2048 "$1" $(( sectors / 2 )) > /dev/null
  mcopy -s -i "$1@@1M" examples/demo-c/* ::
}
disk "$work/fat16.img" 32M 16 06 ""
disk "$work/fat32.img" 8G 32 0c ""
echo "sparse 8 GB FAT32 image: $(du -k "$work/fat32.img" | cut -f1) KB on the disk"

one_run() {
  rm -f "$work/a.img"
  printf 'y\n\nn\n ' | env -u COMSPEC QUILLBOOT_DRIVE_C="$1" QUILLBOOT_DRIVE_A="$work/a.img" "$bin" > /dev/null
}
time_runs() {  # C:, prints microseconds per run
  one_run "$1"
  local t0 t1
  t0=$(now); for _ in $(seq "$runs"); do one_run "$1"; done; t1=$(now)
  echo $(( (t1 - t0) / runs / 1000 ))
}
folder=$(time_runs "$work/c")
fat16=$(time_runs "$work/fat16.img")
fat32=$(time_runs "$work/fat32.img")
echo "whole run, C: a folder:                ${folder} us per run (${runs} runs)"
echo "whole run, C: a 32 MB FAT16 image:     ${fat16} us per run"
echo "whole run, C: a sparse 8 GB FAT32 image: ${fat32} us per run"
awk -v a="$folder" -v b="$fat16" -v c="$fat32" 'BEGIN {
  printf "ratio FAT32 8 GB / FAT16 image: %.2f\n", c / b
  printf "ratio FAT32 8 GB / folder:      %.2f\n", c / a
  printf "ratio FAT16 image / folder:     %.2f\n", b / a }'
