#!/usr/bin/env bash
# Benchmark of drive C: served by QEMU: the same whole run (to a finished
# floppy) on the demo machine's disk as a raw image and as a qcow2 made
# from it, in interleaved pairs; the median extra time of the qcow2 run
# (mostly starting qemu-nbd) and its extra CPU time.
# Usage: bench/qemu_formats.sh [pairs]   (default 15)
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-15}
# Its own build, with libnbd.
cmake -S . -B build-bench-qemu -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_TESTS=OFF -DQB_NBD=ON >/dev/null
cmake --build build-bench-qemu -j"$(nproc)" --target quillboot >/dev/null
bin=$PWD/build-bench-qemu/quillboot
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1

truncate -s 32M "$work/pc.img"
printf 'label: dos\nstart=2048, type=06, bootable\n' | sfdisk -q "$work/pc.img"
sectors=$(sfdisk -d "$work/pc.img" | sed -n 's/.*start= *2048, size= *\([0-9]*\).*/\1/p')
mkfs.fat -F 16 --offset 2048 "$work/pc.img" $(( sectors / 2 )) > /dev/null
mcopy -s -i "$work/pc.img@@1M" examples/demo-c/* ::
qemu-img convert -f raw -O qcow2 "$work/pc.img" "$work/pc.qcow2"

# One run: wall-clock and CPU (user + system, children included) in us.
one_run() {
  rm -f "$work/a.img"
  local t0 t1
  t0=$(date +%s%N)
  printf 'y\n\nn\n ' | env -u COMSPEC QUILLBOOT_DRIVE_C="$1" QUILLBOOT_DRIVE_A="$work/a.img" \
    /usr/bin/time -f "%U %S" -o "$work/cpu.txt" "$bin" > /dev/null
  t1=$(date +%s%N)
  awk -v w=$(( (t1 - t0) / 1000 )) '{ printf "%d %d\n", w, ($1 + $2) * 1000000 }' "$work/cpu.txt"
}
one_run "$work/pc.img" > /dev/null; one_run "$work/pc.qcow2" > /dev/null
: > "$work/pairs.txt"
for _ in $(seq "$pairs"); do
  read -r rw rc < <(one_run "$work/pc.img")
  read -r qw qc < <(one_run "$work/pc.qcow2")
  echo "$rw $qw $rc $qc" >> "$work/pairs.txt"
done
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
raw=$(cut -d' ' -f1 "$work/pairs.txt" | median)
qcow=$(cut -d' ' -f2 "$work/pairs.txt" | median)
extra=$(awk '{ print $2 - $1 }' "$work/pairs.txt" | median)
cpu=$(awk '{ print $4 - $3 }' "$work/pairs.txt" | median)
echo "whole run, C: raw 32 MB FAT16 image: $(( raw / 1000 )) ms (median of $pairs)"
echo "whole run, C: the same as qcow2:     $(( qcow / 1000 )) ms"
echo "extra for qcow2 (median of pairs):   $(( ${extra%.*} / 1000 )) ms wall-clock, $(( ${cpu%.*} / 1000 )) ms CPU"
