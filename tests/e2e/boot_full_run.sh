#!/usr/bin/env bash
# The floppy of a real run boots: quillboot runs from a fixture C: holding
# the probe system files of each DOS to a finished floppy, and QEMU boots
# that floppy; the probe checks its hand-off and exits QEMU with 33.
set -euo pipefail
bin=$1 probes=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
for system in msdos msdos7 freedos; do
  rm -rf "$work/c" "$work/a.img"
  mkdir -p "$work/c/CDROM"
  cp "$probes/$system/"* "$work/c/"
  printf 'DEVICEHIGH=C:\\CDROM\\CDROM.SYS /D:MSCD001\r\nFILES=30\r\n' > "$work/c/CONFIG.SYS"
  printf 'LH C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:10\r\nPATH C:\\DOS\r\n' > "$work/c/AUTOEXEC.BAT"
  status=0
  printf 'y\n\nn\n ' | env -u COMSPEC QUILLBOOT_DRIVE_C="$work/c" QUILLBOOT_DRIVE_A="$work/a.img" "$bin" \
    > "$work/out.txt" 2>&1 || status=$?
  [ "$status" = 0 ] || { echo "FAIL $system: quillboot status $status"; cat "$work/out.txt"; exit 1; }
  grep -q "System transferred" "$work/out.txt" || { echo "FAIL $system: no system transferred"; exit 1; }
  fsck.fat -n "$work/a.img" > /dev/null || { echo "FAIL $system: fsck"; exit 1; }
  mtype -i "$work/a.img" ::CONFIG.SYS | grep -q "DEVICE=C:\\\\CDROM\\\\CDROM.SYS" || { echo "FAIL $system: CONFIG.SYS"; exit 1; }
  status=0
  timeout 30 qemu-system-i386 -display none -nic none -no-reboot \
    -drive file="$work/a.img",if=floppy,format=raw -boot a -serial stdio \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04 > "$work/serial.txt" 2>&1 < /dev/null || status=$?
  [ "$status" = 33 ] || { echo "FAIL $system: QEMU status $status"; cat "$work/serial.txt"; exit 1; }
  echo "ok: $system floppy of a full run boots"
done
