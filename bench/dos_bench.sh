#!/usr/bin/env bash
# QBOOT.COM in DOSBox at a fixed 3,000 cycles (a 386-class PC), timed in
# emulated seconds by the BIOS tick count read before and after: one pass
# over a big machine (a 60-line CONFIG.SYS and an 81-line AUTOEXEC.BAT) and
# both passes (the Windows 95 pair of 42 and 56 lines added), generated; and
# both passes over bench/machines/win95-big, a Windows 95 machine of the
# same sizes with boot menus, loaders, remarks, long lines and Ctrl-Z. Each
# figure is the mean of `runs` runs in one DOSBox session.
#   bench/dos_bench.sh [runs]        QBOOT=path times another QBOOT.COM
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
[ "$runs" = --machine ] || command -v dosbox > /dev/null || { echo "dosbox not installed" >&2; exit 1; }
[ "$runs" = --machine ] || command -v nasm > /dev/null || { echo "nasm not installed" >&2; exit 1; }
crlf() { sed 's/$/\r/'; }
# The lines of a machine of the 1990s: drivers, remarks, SET and ECHO lines;
# filler of the same kind up to the wanted count.
config() {  # config LINES TAG
  {
    echo 'DEVICE=C:\DOS\HIMEM.SYS'
    echo 'DEVICE=C:\DOS\EMM386.EXE NOEMS'
    echo 'DOS=HIGH,UMB'
    echo 'REM The CD-ROM drive'
    echo 'DEVICEHIGH=C:\CDROM\ATAPI.SYS /D:MSCD001'
    echo 'DEVICE=C:\MOUSE\MOUSE.SYS /C1'
    echo 'DEVICE=C:\SB16\DRV\CTSB16.SYS /UNIT=0 /BLASTER=A:220 I:5 D:1 H:5'
    echo 'DEVICE=C:\SB16\DRV\CTMMSYS.SYS'
    echo 'DEVICE=C:\SCSI\ASPI2DOS.SYS /D'
    echo 'FILES=40'
    echo 'BUFFERS=30'
    echo 'STACKS=9,256'
    for i in $(seq 13 "$1"); do
      case $((i % 4)) in
        0) echo "REM $2 setting $i kept from the old set-up" ;;
        1) echo "DEVICEHIGH=C:\\UTIL\\$2DRV$i.SYS /Q" ;;
        2) echo "INSTALL=C:\\DOS\\TOOL$i.EXE" ;;
        3) echo "SET $2VAR$i=C:\\TEMP\\$i" ;;
      esac
    done
  } | crlf
}
autoexec() {  # autoexec LINES TAG
  {
    echo '@ECHO OFF'
    echo 'PROMPT $P$G'
    echo 'PATH C:\DOS;C:\WINDOWS;C:\UTIL'
    echo 'SET TEMP=C:\TEMP'
    echo 'SET BLASTER=A220 I5 D1 H5 P330 T6'
    echo 'SET SOUND=C:\SB16'
    echo 'C:\SB16\DIAGNOSE /S'
    echo 'C:\SB16\SB16SET /P /Q'
    echo 'LH C:\DOS\MSCDEX.EXE /D:MSCD001 /M:10'
    echo 'LH C:\MOUSE\MOUSE.COM'
    echo 'LH C:\DOS\SMARTDRV.EXE'
    for i in $(seq 12 "$1"); do
      case $((i % 4)) in
        0) echo "REM $2 step $i" ;;
        1) echo "LH C:\\UTIL\\$2TSR$i.COM /Q" ;;
        2) echo "SET $2OPT$i=ON" ;;
        3) echo "ECHO Loading $2 part $i" ;;
      esac
    done
  } | crlf
}
machine() {  # machine DIR PASSES
  mkdir -p "$1"/{DOS,CDROM,MOUSE,SB16,SCSI,UTIL,TEMP}
  config 60 A > "$1/CONFIG.SYS"
  autoexec 81 A > "$1/AUTOEXEC.BAT"
  if [ "$2" = 2 ]; then
    config 42 W > "$1/CONFIG.DOS"
    autoexec 56 W > "$1/AUTOEXEC.DOS"
  fi
}

# bench/dos_bench.sh --machine DIR PASSES only makes the machine (to run it
# elsewhere, or compare two builds' results on it).
if [ "${1:-}" = --machine ]; then machine "$2" "$3"; exit 0; fi
qboot=${QBOOT:-}
if [ -z "$qboot" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_BENCH=ON -DQB_TESTS=OFF -DQB_STATIC=ON > /dev/null
  cmake --build build-bench -j"$(nproc)" --target qboot_com
  qboot=build-bench/QBOOT.COM
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
nasm -f bin -o "$work/TICKS.COM" bench/ticks.asm

# time_passes PASSES|DIR: emulated seconds per run over a generated machine
# of that many passes, or a copy of the machine in DIR.
time_passes() {
  local w=$work/p${1//\//_}
  mkdir -p "$w/d"
  if [ -d "$1" ]; then cp -r "$1" "$w/c"; else machine "$w/c" "$1"; fi
  mkfs.fat -C "$w/a.img" 1440 > /dev/null
  printf 'old file\r\n' > "$w/old.txt"
  mcopy -i "$w/a.img" "$w/old.txt" ::OLD.TXT  # a used floppy: the question is asked
  cp "$qboot" "$w/d/QBOOT.COM"
  cp "$work/TICKS.COM" "$w/d/TICKS.COM"
  printf 'Y\r\nN\r\n' > "$w/d/IN.TXT"
  {
    printf '@ECHO OFF\r\nC:\r\n'
    printf 'D:\\TICKS.COM > D:\\T0.TXT\r\n'
    for _ in $(seq "$runs"); do printf 'D:\\QBOOT.COM < D:\\IN.TXT > D:\\OUT.TXT\r\n'; done
    printf 'D:\\TICKS.COM > D:\\T1.TXT\r\n'
    printf 'EXIT\r\n'
  } > "$w/d/RUN.BAT"
  {
    printf '[sdl]\noutput=surface\n'
    printf '[cpu]\ncore=normal\ncycles=fixed 3000\n'
    printf '[mixer]\nnosound=true\n'
    printf '[speaker]\npcspeaker=false\n'
    printf '[midi]\nmpu401=none\n'
    printf '[autoexec]\n'
    printf 'mount c "%s"\n' "$(realpath "$w/c")"
    printf 'mount d "%s"\n' "$(realpath "$w/d")"
    printf 'imgmount a "%s" -t floppy\n' "$(realpath "$w/a.img")"
    printf 'D:\\RUN.BAT\n'
  } > "$w/dosbox.conf"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$w" \
    timeout 600 dosbox -conf "$w/dosbox.conf" -exit > "$w/dosbox.log" 2>&1
  local t0 t1
  t0=$(tr -dc 0-9 < "$w/d/T0.TXT") t1=$(tr -dc 0-9 < "$w/d/T1.TXT")
  awk -v a="$t0" -v b="$t1" -v n="$runs" 'BEGIN { printf "%.2f", (b - a) / 18.2065 / n }'
}

echo "QBOOT.COM ($qboot) at 3,000 fixed cycles, emulated seconds per run, mean of $runs:"
echo "  one pass  (CONFIG.SYS 60 lines, AUTOEXEC.BAT 81):        $(time_passes 1) s"
echo "  two passes (and CONFIG.DOS 42 lines, AUTOEXEC.DOS 56):   $(time_passes 2) s"
echo "  two passes, bench/machines/win95-big (menus, long lines): $(time_passes bench/machines/win95-big) s"
