#!/bin/sh
# Makes small seed images for the disk fuzzer with the independent tools:
# a bare FAT12 volume, MBR disks with a primary and a logical partition,
# a fixed and an empty dynamic VHD, and dynamic VHDs crafted from it: block
# sizes under 4 KB or not a power of two, a block table over the dynamic
# header. Each file starts with the byte that picks the partition setting
# (see disk_fuzz.cpp).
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

# Crafting: big-endian numbers and the one's complement byte sums.
put32() {  # file offset value
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(( $3 >> 24 & 255 )) $(( $3 >> 16 & 255 )) $(( $3 >> 8 & 255 )) $(( $3 & 255 )))" |
    dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
get32() {  # file offset
  od -An -tu1 -j "$2" -N 4 "$1" | awk '{ print ((($1 * 256 + $2) * 256 + $3) * 256 + $4) }'
}
checksum() {  # file offset length checksum-offset
  put32 "$1" "$4" 0
  put32 "$1" "$4" $(( ~$(od -An -tu1 -v -j "$2" -N "$3" "$1" | awk '{ for (i = 1; i <= NF; i++) s += $i } END { print s }') & 0xFFFFFFFF ))
}
disk_size() {  # file bytes: both footers
  local size at
  size=$(wc -c < "$1")
  for at in 0 $(( size - 512 )); do
    put32 "$1" $(( at + 40 )) 0; put32 "$1" $(( at + 44 )) "$2"
    put32 "$1" $(( at + 48 )) 0; put32 "$1" $(( at + 52 )) "$2"
    checksum "$1" "$at" 512 $(( at + 64 ))
  done
}
header=$(get32 "$t/dynamic.vhd" 20)  # the dynamic header's offset (low half)
for bytes in 512 1536 3584 2098176; do
  cp "$t/dynamic.vhd" "$t/block.vhd"
  disk_size "$t/block.vhd" 4096
  put32 "$t/block.vhd" $(( header + 28 )) 8  # table entries for the 8-sector disk
  put32 "$t/block.vhd" $(( header + 32 )) "$bytes"
  checksum "$t/block.vhd" "$header" 1024 $(( header + 36 ))
  seed "block-$bytes" 000 "$t/block.vhd"
done
qemu-img create -q -f vpc -o subformat=dynamic,force_size=on "$t/over.vhd" 4M
header=$(get32 "$t/over.vhd" 20)
put32 "$t/over.vhd" $(( header + 20 )) $(( header + 8 ))
checksum "$t/over.vhd" "$header" 1024 $(( header + 36 ))
seed table-over-header 000 "$t/over.vhd"
