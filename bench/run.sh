#!/usr/bin/env bash
# Benchmarks: the line scans (Google Benchmark), and a whole quillboot run to
# a finished floppy image timed beside what the same floppy takes with
# mkfs.fat -C and two mcopy runs on this machine, in interleaved pairs, with
# the median ratio; on the demo machine and on bench/machines/win95-big (both
# pairs of files, two passes). The default build is timed, as the package
# ships it; QB_STATIC=ON times the static one. With strace installed, the
# system calls of one run are counted too, and with valgrind its peak heap.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BENCH=ON -DQB_TESTS=OFF -UQB_NBD \
  -DQB_STATIC="${QB_STATIC:-OFF}" >/dev/null
cmake --build build-bench -j"$(nproc)" --target qb_bench quillboot
build-bench/bench/qb_bench
# QUILLBOOT=path times another build of the program (e.g. an older one).
quillboot=${QUILLBOOT:-build-bench/quillboot}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
unset COMSPEC  # the built-in commands
printf 'y\n\nn\n ' > "$work/answers"
# Microseconds from bash itself: no clock process inside a timed span.
now() { local t=${EPOCHREALTIME/[.,]/}; printf -v "$1" %s "$t"; }
# Each side's set-up (a fresh drive C:, no floppy image) is done before its
# clock starts.
quillboot_setup() {
  rm -rf "$work/c" "$work/a.img"
  cp -r "$machine" "$work/c"
}
quillboot_run() {
  QUILLBOOT_DRIVE_C="$work/c" QUILLBOOT_DRIVE_A="$work/a.img" "$@" "$quillboot" < "$work/answers" > /dev/null
}
tools_setup() { rm -f "$work/b.img"; }
tools_run() {
  mkfs.fat -C -n QUILLBOOT "$work/b.img" 1440 > /dev/null
  mcopy -i "$work/b.img" "$work/CONFIG.SYS" ::CONFIG.SYS
  mcopy -i "$work/b.img" "$work/AUTOEXEC.BAT" ::AUTOEXEC.BAT
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The middle half of the pairs' ratios: how far the median can be trusted.
quartiles() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f to %.2f", v[int((NR + 3) / 4)], v[int((3 * NR + 3) / 4)] }'; }

for machine in examples/demo-c bench/machines/win95-big; do
  quillboot_setup; quillboot_run
  mcopy -o -i "$work/a.img" ::CONFIG.SYS "$work/CONFIG.SYS"
  mcopy -o -i "$work/a.img" ::AUTOEXEC.BAT "$work/AUTOEXEC.BAT"
  if command -v strace > /dev/null; then
    quillboot_setup; quillboot_run strace -f -c -o "$work/strace.txt"
    echo "$machine: system calls of one run: $(awk '$NF == "total" { print $4 }' "$work/strace.txt")"
  fi
  if command -v valgrind > /dev/null; then
    quillboot_setup; quillboot_run valgrind -q --tool=massif --massif-out-file="$work/massif.out"
    echo "$machine: peak heap of one run: $(sed -n 's/^mem_heap_B=//p' "$work/massif.out" | sort -n | tail -1) bytes"
  fi
  # Interleaved pairs, so that a change in the machine's load hits both sides
  # alike; the median of the pairs' ratios is the figure.
  # The floor: the program started and ended (--version), no drive touched;
  # on a machine where starting a process is dear, it alone is a good part
  # of the peers' time.
  ratios=() qs=() ms=() floors=()
  for _ in $(seq "$runs"); do
    quillboot_setup; now t0; quillboot_run; now t1
    tools_setup; now t2; tools_run; now t3
    now t4; "$quillboot" --version > /dev/null; now t5
    q=$(( t1 - t0 )); m=$(( t3 - t2 ))
    qs+=("$q"); ms+=("$m")
    ratios+=("$(awk -v q="$q" -v m="$m" 'BEGIN { printf "%.4f", q / m }')")
    floors+=("$(awk -v q="$(( t5 - t4 ))" -v m="$m" 'BEGIN { printf "%.4f", q / m }')")
  done
  echo "$machine: whole quillboot run to a finished image: $(median "${qs[@]}") us per run, median of ${runs} (${quillboot})"
  echo "$machine: mkfs.fat -C plus two mcopy:             $(median "${ms[@]}") us per run, median"
  awk -v r="$(median "${ratios[@]}")" -v q="$(quartiles "${ratios[@]}")" -v m="$machine" \
    'BEGIN { printf "%s: ratio quillboot / tools, median of interleaved pairs: %.2f (middle half %s)\n", m, r, q }'
  awk -v r="$(median "${floors[@]}")" -v m="$machine" 'BEGIN { printf "%s: floor, quillboot --version / tools, median:        %.2f\n", m, r }'
done
