#!/usr/bin/env bash
# Volumes a PC reads as C: that the first look at an image must not get
# wrong: a stale FAT boot sector under a valid partition table (the table
# is what a PC reads), a single volume of 4096-byte sectors, and a table
# with a typed slot of size or start 0 (DOS passes over it). A whole run
# on each: the floppy is made, nothing outside C:'s volume changes, the
# user's files keep their bytes, the working files are gone, fsck is clean.
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
case=setup
fail() { echo "FAIL $case: $*"; tail -20 "$work/out.txt" 2>/dev/null; exit 1; }
printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n' > "$work/CONFIG.SYS"
printf 'PATH C:\\DOS\r\n' > "$work/AUTOEXEC.BAT"
head -c 50000 /dev/urandom > "$work/GAME.DAT"

# Each maker leaves the image in $img and the volume's first sector and
# count (512-byte units) in $start and $count.
stale() {
  truncate -s 24M "$img"
  mkfs.fat -F 16 "$img" > /dev/null 2>&1                     # a volume on the whole disk...
  printf 'label: dos\nstart=2048, size=40960, type=6, bootable\n' | sfdisk -q --no-reread "$img"  # ...a table over it...
  mkfs.fat -F 16 --offset 2048 "$img" 20480 > /dev/null 2>&1  # ...and the volume in partition 1
  start=2048 count=40960
}
sectors4k() {
  rm -f "$img"
  mkfs.fat -S 4096 -C "$img" 8192 > /dev/null
  start=0 count=16384
}
empty_slot() {
  truncate -s 24M "$img"
  printf 'label: dos\nstart=2048, size=40960, type=6, bootable\n' | sfdisk -q "$img"
  mkfs.fat -F 16 --offset 2048 "$img" 20480 > /dev/null 2>&1
  # Slot 2: type 0Bh, start 0, size 0; slot 3: type 06h, start 50000, size 0.
  printf '\x00\x00\x00\x00\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' |
    dd of="$img" bs=1 seek=$((0x1CE)) conv=notrunc 2> /dev/null
  printf '\x00\x00\x00\x00\x06\x00\x00\x00\x50\xc3\x00\x00\x00\x00\x00\x00' |
    dd of="$img" bs=1 seek=$((0x1DE)) conv=notrunc 2> /dev/null
  start=2048 count=40960
}

# name | maker
rows=(
  "a stale FAT boot sector under a partition table|stale"
  "a single volume of 4096-byte sectors|sectors4k"
  "typed slots of size 0 beside the FAT partition|empty_slot"
)
for row in "${rows[@]}"; do
  IFS='|' read -r case maker <<< "$row"
  img="$work/c.img"
  $maker
  vol="$img@@$((start * 512))"
  mcopy -i "$vol" "$work/CONFIG.SYS" "$work/AUTOEXEC.BAT" "$work/GAME.DAT" ::
  # Every byte outside the volume, and the user's files inside it.
  outside() { head -c $((start * 512)) "$img" | sha256sum; tail -c +$(((start + count) * 512 + 1)) "$img" | sha256sum; }
  before_out=$(outside)
  files() { for f in CONFIG.SYS AUTOEXEC.BAT GAME.DAT; do mtype -i "$vol" "::$f" | sha256sum; done; mdir -b -/ -i "$vol" :: | sort; }
  before_files=$(files)
  rm -f "$work/a.img"
  status=0
  printf 'y\n\nn\n \n' | env -u COMSPEC QUILLBOOT_DRIVE_C="$img" QUILLBOOT_DRIVE_A="$work/a.img" "$bin" \
    > "$work/out.txt" 2>&1 || status=$?
  [ "$status" = 0 ] || fail "status $status"
  mtype -i "$work/a.img" ::CONFIG.SYS | grep -q 'FILES=40' || fail "the floppy's CONFIG.SYS"
  [ "$(outside)" = "$before_out" ] || fail "bytes outside C:'s volume changed"
  [ "$(files)" = "$before_files" ] || fail "the user's files changed (or working files left)"
  dd if="$img" of="$work/vol.img" bs=512 skip="$start" count="$count" 2> /dev/null
  fsck.fat -n "$work/vol.img" > /dev/null 2>&1 || fail "fsck.fat -n"
  echo "ok: $case"
done
