#!/usr/bin/env bash
# Drive C: in each format QEMU serves, made by qemu-img from one raw disk:
# the floppy equals the raw run's; QEMU's own check finds the image clean
# where it can check the format; converted back to raw it holds the files
# the raw run left, fsck.fat finds the volume clean, and every byte outside
# the partition is as it was. A backing file stays byte for byte as it was.
# All runs stand at one SOURCE_DATE_EPOCH, so the image converted back is
# the raw run's image byte for byte.
# Usage: qemu_formats.sh quillboot "16 32"   (the FAT sizes to run)
set -euo pipefail
bin=$1 fats=${2:-"16 32"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1 TMPDIR="$work/tmp"
mkdir "$work/tmp"
case=setup
fail() { echo "FAIL $case: $*"; tail -20 "$work/out.txt" 2>/dev/null; exit 1; }

tree="$work/tree"
mkdir -p "$tree/DOS" "$tree/CDROM" "$tree/Long Folder Name"
printf 'DEVICEHIGH=C:\\CDROM\\CDROM.SYS /D:MSCD001\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n' > "$tree/CONFIG.SYS"
printf '@ECHO OFF\r\nLH C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:10\r\nPATH C:\\DOS\r\n' > "$tree/AUTOEXEC.BAT"
for f in DOS/HIMEM.SYS DOS/MSCDEX.EXE CDROM/CDROM.SYS; do head -c 3000 /dev/urandom > "$tree/$f"; done
head -c 70000 /dev/urandom > "$tree/Long Folder Name/a long file name.bin"
run() {  # drive C:, drive A:
  rm -f "$2"
  printf 'y\n\nn\n ' | env -u COMSPEC SOURCE_DATE_EPOCH=851644800 QUILLBOOT_DRIVE_C="$1" QUILLBOOT_DRIVE_A="$2" "$bin" > "$work/out.txt" 2>&1
}
floppy_files() {
  mdir -b -/ -i "$1" :: | sort
  for f in $(mdir -b -/ -i "$1" :: | sort); do echo "== $f"; mtype -i "$1" "$f"; done
}
volume_files() {  # the files of the volume in a raw disk, with contents
  dd if="$1" of="$work/vol.img" bs=512 skip="$start" count="$count" status=none
  fsck.fat -n "$work/vol.img" > "$work/fsck.txt" 2>&1 || { cat "$work/fsck.txt"; fail "fsck.fat"; }
  rm -rf "$work/files"; mkdir "$work/files"
  mcopy -s -n -i "$work/vol.img" "::*" "$work/files/"
  (cd "$work/files" && find . -type f -print0 | sort -z | xargs -0 sha256sum)
}
outside() {
  { head -c $(( start * 512 )) "$1" | sha256sum; tail -c +$(( (start + count) * 512 + 1 )) "$1" | sha256sum; }
}

# format | qemu-img convert options
formats=(
  "qcow2|-O qcow2"
  "qcow2-compressed|-O qcow2 -c"
  "qcow2-overlay|-O qcow2"
  "qcow|-O qcow"
  "qed|-O qed"
  "vdi-dynamic|-O vdi"
  "vdi-fixed|-O vdi -o static=on"
  "vmdk-monolithicSparse|-O vmdk -o subformat=monolithicSparse"
  "vmdk-twoGbMaxExtentSparse|-O vmdk -o subformat=twoGbMaxExtentSparse"
  "vmdk-monolithicFlat|-O vmdk -o subformat=monolithicFlat"
  "vhdx|-O vhdx"
)
for fat in $fats; do
  case="FAT$fat raw"
  # A small disk: random bytes before and after the FAT partition.
  case $fat in 16) mb=16; type=06 ;; 32) mb=34; type=0c ;; esac
  start=2048 count=$(( mb * 2048 ))
  raw="$work/disk$fat.raw"
  truncate -s $(( (mb + 2) * 1024 * 1024 )) "$raw"
  printf 'label: dos\nstart=%d, size=%d, type=%s, bootable\n' $start $count $type | sfdisk -q "$raw"
  head -c $(( (start - 1) * 512 )) /dev/urandom | dd of="$raw" bs=512 seek=1 conv=notrunc status=none
  head -c 1048576 /dev/urandom | dd of="$raw" bs=512 seek=$(( start + count )) conv=notrunc status=none
  sizes=""; [ "$fat" = 32 ] && sizes="-s 1"
  mkfs.fat -F "$fat" $sizes -n PCDISK --offset "$start" "$raw" $(( count / 2 )) > /dev/null 2>&1 || fail mkfs.fat
  mcopy -s -i "$raw@@$(( start * 512 ))" "$tree"/* ::
  outside "$raw" > "$work/outside.before"
  cp --sparse=always "$raw" "$work/ran.raw"
  run "$work/ran.raw" "$work/ref.img" || fail "status $?"
  floppy_files "$work/ref.img" > "$work/ref.txt"
  cmp -s "$raw" "$work/ran.raw" && fail "the raw run wrote nothing on C:"
  volume_files "$work/ran.raw" > "$work/ref-files.txt"
  grep -q "C.\\\\CDROM\\\\CDROM.SYS" "$work/ref.txt" || fail "the raw run made no CD-ROM line"

  for row in "${formats[@]}"; do
    IFS='|' read -r name options <<< "$row"
    case="FAT$fat $name"
    rm -rf "$work/img"; mkdir "$work/img"
    image="$work/img/pc.$name"
    backing=""
    if [ "$name" = qcow2-overlay ]; then
      backing="$work/img/base.qcow2"
      qemu-img convert -f raw $options "$raw" "$backing"
      qemu-img create -q -f qcow2 -b base.qcow2 -F qcow2 "$image"
      chmod 444 "$backing"  # QEMU opens it read-only; root could write it anyway
      backing_sum=$(sha256sum < "$backing")
    else
      qemu-img convert -f raw $options "$raw" "$image"
    fi
    status=0; run "$image" "$work/a.img" || status=$?
    [ "$status" = 0 ] || fail "status $status"
    floppy_files "$work/a.img" > "$work/got.txt"
    diff "$work/ref.txt" "$work/got.txt" > /dev/null || fail "the floppy differs from the raw run's: $(diff "$work/ref.txt" "$work/got.txt" | head)"
    cmp -s "$work/ref.img" "$work/a.img" || fail "the floppy image is not the raw run's byte for byte"
    ls "$work/tmp" | grep -q . && fail "left in TMPDIR: $(ls "$work/tmp")"
    if ! qemu-img check -q "$image" > "$work/check.txt" 2>&1; then
      grep -q "not support" "$work/check.txt" || { cat "$work/check.txt"; fail "qemu-img check"; }
    fi
    [ -z "$backing" ] || [ "$(sha256sum < "$backing")" = "$backing_sum" ] || fail "the backing file changed"
    rm -f "$work/back.raw"
    qemu-img convert -O raw "$image" "$work/back.raw" || fail "qemu-img cannot convert it back"
    outside "$work/back.raw" | cmp -s - "$work/outside.before" || fail "bytes outside the partition changed"
    cmp -s "$work/back.raw" "$work/ran.raw" || fail "converted back, it is not the raw run's image: $(cmp "$work/back.raw" "$work/ran.raw" 2>&1 | head -1)"
    volume_files "$work/back.raw" > "$work/got-files.txt"
    diff "$work/ref-files.txt" "$work/got-files.txt" > /dev/null || fail "C: holds other files than the raw run's: $(diff "$work/ref-files.txt" "$work/got-files.txt" | head)"
    echo "ok: $case"
  done
done
