#!/bin/sh
# Makes small seed images for the disk fuzzer with the independent tools:
# a bare FAT12 volume, MBR disks with a primary and a logical partition,
# a fixed and an empty dynamic VHD. Each file starts with the byte that
# picks the partition setting (see disk_fuzz.cpp).
# Usage: fuzz/disk_seeds.sh output-dir
set -eu
out=$1
mkdir -p "$out"
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
export MTOOLS_SKIP_CHECK=1
fill() {  # volume image at byte offset
  printf 'FILES=30\r\n' > "$t/CONFIG.SYS"
  mcopy -i "$1@@$2" "$t/CONFIG.SYS" ::
  mmd -i "$1@@$2" "::A Long Directory"
  mcopy -i "$1@@$2" "$t/CONFIG.SYS" "::A Long Directory/some long name.txt"
}
seed() {  # name, setting byte (octal), image
  { printf "\\$2"; cat "$3"; } > "$out/$1"
}
mkfs.fat -C "$t/bare.img" 64 > /dev/null 2>&1
fill "$t/bare.img" 0
seed bare 000 "$t/bare.img"
truncate -s 80K "$t/mbr.img"
printf 'label: dos\nstart=32, size=128, type=1, bootable\n' | sfdisk -q "$t/mbr.img" 2>/dev/null
mkfs.fat -F 12 --offset 32 "$t/mbr.img" 64 > /dev/null 2>&1
fill "$t/mbr.img" 16384
seed mbr 000 "$t/mbr.img"
truncate -s 100K "$t/ext.img"
printf 'label: dos\nstart=8, size=8, type=83\nstart=16, size=180, type=5\nstart=40, size=128, type=6\n' | sfdisk -q "$t/ext.img" 2>/dev/null
mkfs.fat -F 12 --offset 40 "$t/ext.img" 64 > /dev/null 2>&1
fill "$t/ext.img" 20480
seed logical 005 "$t/ext.img"
qemu-img convert -f raw -O vpc -o subformat=fixed,force_size=on "$t/mbr.img" "$t/fixed.vhd"
seed fixed 000 "$t/fixed.vhd"
qemu-img create -q -f vpc -o subformat=dynamic,force_size=on "$t/dynamic.vhd" 1M
seed dynamic 000 "$t/dynamic.vhd"
