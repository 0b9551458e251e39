#!/usr/bin/env bash
# A floppy made with --high from a FAT16 disk image of a FreeDOS PC (HIMEMX,
# JEMM386, DOS=HIGH,UMB, a CD-ROM driver loaded high, SHSUCDX and the mouse
# driver loaded with LH) boots in QEMU; the probe kernel finds the floppy's
# CONFIG.SYS as a DOS would and shows it: the memory managers come first, in
# the PC's order, before every driver, and each line's file is on the image.
# The drivers are small stand-ins of this test's own.
# Usage: high_floppy_boots.sh quillboot probes-folder
set -euo pipefail
bin=$1 probes=$2
work=$(mktemp -d)
trap '[ -n "${QB_KEEP:-}" ] || rm -rf "$work"' EXIT
source "$(dirname "$0")/../common.sh"
fail() { echo "FAIL: $*"; tr -d '\r' < "$work/out.txt" | tail -n 30; exit 1; }

mb=20
truncate -s $(( mb + 1 ))M "$work/pc.img"
printf 'label: dos\nstart=2048, size=%d, type=06, bootable\n' $(( mb * 2048 )) | sfdisk -q "$work/pc.img"
mkfs.fat -F 16 --offset 2048 "$work/pc.img" $(( mb * 1024 )) > /dev/null 2>&1
mkdir -p "$work/c/FDOS/BIN" "$work/c/CDROM"
cp "$probes/freedos_config/"* "$work/c/"
for f in FDOS/HIMEMX.EXE FDOS/JEMM386.EXE CDROM/UDVD2.SYS CDROM/SHSUCDX.COM FDOS/CTMOUSE.EXE; do
  printf 'quillboot test stand-in for %s\r\n\032' "$f" > "$work/c/$f"
done
printf '%s\r\n' 'DEVICE=C:\FDOS\HIMEMX.EXE' 'DEVICE=C:\FDOS\JEMM386.EXE X=TEST I=TEST NOVME' 'DOS=HIGH,UMB' \
  'SHELL=C:\COMMAND.COM C:\ /E:1024 /P' 'DEVICEHIGH=C:\CDROM\UDVD2.SYS /D:MSCD001' 'LASTDRIVE=Z' > "$work/c/CONFIG.SYS"
printf '%s\r\n' '@ECHO OFF' 'PATH C:\FDOS\BIN' 'LH C:\CDROM\SHSUCDX.COM /D:MSCD001' 'LH C:\FDOS\CTMOUSE.EXE' \
  > "$work/c/AUTOEXEC.BAT"
mcopy -s -i "$work/pc.img@@1M" "$work/c/"* ::

status=0
printf 'y\n\nn\n ' | env -u COMSPEC QUILLBOOT_DRIVE_C="$work/pc.img" QUILLBOOT_DRIVE_A="$work/a.img" "$bin" --high \
  > "$work/out.txt" 2>&1 || status=$?
[ "$status" = 0 ] || fail "quillboot status $status"
grep -q "System transferred" "$work/out.txt" || fail "no system transferred"
fsck.fat -n "$work/a.img" > /dev/null || fail "fsck"

status=$(boot_floppy "$work/a.img" "$work/serial.txt")
[ "$status" = 33 ] || { cat "$work/serial.txt"; fail "QEMU status $status"; }
grep -q "probe FreeDOS KERNEL.SYS: " "$work/serial.txt" || fail "the kernel did not start"
# The CONFIG.SYS the booted kernel read, line by line.
tr -d '\r' < "$work/serial.txt" | sed -n '/^CONFIG.SYS:$/,/^END$/p' | sed '1d;$d' > "$work/config.txt"
want='DEVICE=C:\FDOS\HIMEMX.EXE
DEVICE=C:\FDOS\JEMM386.EXE X=TEST I=TEST NOVME
DOS=HIGH,UMB
DEVICEHIGH=C:\CDROM\UDVD2.SYS /D:MSCD001
FILES=40
BUFFERS=40
LASTDRIVE=Z'
[ "$(cat "$work/config.txt")" = "$want" ] || { cat "$work/serial.txt"; fail "the booted CONFIG.SYS is not the one wanted"; }
# The XMS manager loads first, the EMS/UMB manager next, then the drivers.
first_driver=$(grep -n '^DEVICE' "$work/config.txt" | grep -v -e HIMEMX -e JEMM386 | head -n 1 | cut -d: -f1)
[ "$(grep -n 'HIMEMX' "$work/config.txt" | cut -d: -f1)" = 1 ] || fail "HIMEMX is not the first line"
[ "$(grep -n 'JEMM386' "$work/config.txt" | cut -d: -f1)" -lt "$first_driver" ] || fail "JEMM386 after a driver"
# Every driver and program the floppy names is on the PC's disk image.
{ grep '^DEVICE' "$work/config.txt" | sed 's/^DEVICE[A-Z]*=C:\\\([^ ]*\).*/\1/'
  mtype -i "$work/a.img" ::AUTOEXEC.BAT | tr -d '\r' | grep '^LH C:' | sed 's/^LH C:\\\([^ ]*\).*/\1/'; } |
  while read -r path; do
    mtype -i "$work/pc.img@@1M" "::${path//\\//}" > /dev/null 2>&1 || fail "C:\\$path is not on the image"
  done
mtype -i "$work/a.img" ::AUTOEXEC.BAT | tr -d '\r' | grep -qx 'LH C:\\CDROM\\SHSUCDX.COM /D:MSCD001 /M:4' ||
  fail "AUTOEXEC.BAT lacks SHSUCDX loaded high"
echo "ok: a --high floppy from a FAT16 image of a FreeDOS PC boots with the managers first"
