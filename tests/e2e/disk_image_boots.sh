#!/usr/bin/env bash
# The floppy of a run whose drive C: is a hard-disk image boots: the image
# (one FAT partition of the given size, in an MBR table) holds the probe
# system files of each DOS, SYS takes them from it, and QEMU boots the
# floppy; the probe checks its hand-off and exits QEMU with 33.
# Usage: disk_image_boots.sh quillboot probes-folder [FAT size, default 16]
set -euo pipefail
bin=$1 probes=$2 fat=${3:-16}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../common.sh"
case $fat in 12) mb=5; type=01 ;; 16) mb=20; type=06 ;; 32) mb=40; type=0c ;; esac
for system in msdos msdos7 freedos; do
  fail() { echo "FAIL $system: $*"; cat "$work/out.txt"; exit 1; }
  rm -f "$work/pc.img" "$work/a.img"
  truncate -s $(( mb + 1 ))M "$work/pc.img"
  printf 'label: dos\nstart=2048, size=%d, type=%s, bootable\n' $(( mb * 2048 )) $type | sfdisk -q "$work/pc.img"
  sizes=""; [ "$fat" = 32 ] && sizes="-s 1"
  mkfs.fat -F "$fat" $sizes --offset 2048 "$work/pc.img" $(( mb * 1024 )) > /dev/null 2>&1
  rm -rf "$work/c"; mkdir -p "$work/c/CDROM" "$work/c/DOS"
  cp "$probes/$system/"* "$work/c/"
  printf 'DEVICEHIGH=C:\\CDROM\\CDROM.SYS /D:MSCD001\r\nFILES=30\r\n' > "$work/c/CONFIG.SYS"
  printf 'LH C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:10\r\nPATH C:\\DOS\r\n' > "$work/c/AUTOEXEC.BAT"
  mcopy -s -i "$work/pc.img@@1M" "$work/c/"* ::
  status=0
  printf 'y\n\nn\n ' | env -u COMSPEC QUILLBOOT_DRIVE_C="$work/pc.img" QUILLBOOT_DRIVE_A="$work/a.img" "$bin" \
    > "$work/out.txt" 2>&1 || status=$?
  [ "$status" = 0 ] || fail "quillboot status $status"
  grep -q "System transferred" "$work/out.txt" || fail "no system transferred"
  fsck.fat -n "$work/a.img" > /dev/null || fail "fsck"
  for f in "$probes/$system/"*; do
    mtype -i "$work/a.img" "::$(basename "$f")" | cmp -s - "$f" || fail "$(basename "$f") is not the image's"
  done
  status=$(boot_floppy "$work/a.img" "$work/serial.txt")
  [ "$status" = 33 ] || { cat "$work/serial.txt"; fail "QEMU status $status"; }
  echo "ok: $system floppy from a FAT$fat disk image boots"
done
