#!/usr/bin/env bash
# Drive C: inside a disk image: a whole run on each case of the table gives
# the floppy the same tree gives as a folder; afterwards the volume holds
# what the folder holds (long names intact, working files gone), fsck.fat
# finds it clean, a VHD converts back to raw, and every byte outside the
# partition is as it was.
# Usage: disk_image_runs.sh quillboot "12 16 32"   (the FAT sizes to run)
set -euo pipefail
bin=$1 fats=${2:-"12 16 32"}
work=$(mktemp -d)
loop=""
trap '[ -z "$loop" ] || losetup -d "$loop"; rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
case=setup
fail() { echo "FAIL $case: $*"; cat "$work/out.txt" 2>/dev/null | tail -20; exit 1; }

# The tree of the user's C:, with long names, and the run on it as a folder.
tree="$work/tree"
mkdir -p "$tree/DOS" "$tree/CDROM" "$tree/Long Folder Name/Deeper one"
printf 'DEVICEHIGH=C:\\CDROM\\CDROM.SYS /D:MSCD001\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n' > "$tree/CONFIG.SYS"
printf '@ECHO OFF\r\nLH C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:10\r\nPATH C:\\DOS\r\nC:\\DOS\\MOUSE.COM\r\n' > "$tree/AUTOEXEC.BAT"
# The pair of the DOS under Windows 95, read by the second pass.
printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICE=C:\\MOUSE\\MOUSE.SYS\r\n' > "$tree/CONFIG.DOS"
printf 'SET BLASTER=A220 I5 D1 H5 P330 T6\r\n' > "$tree/AUTOEXEC.DOS"
mkdir -p "$tree/MOUSE"
for f in DOS/HIMEM.SYS MOUSE/MOUSE.SYS DOS/MSCDEX.EXE DOS/MOUSE.COM CDROM/CDROM.SYS; do head -c 3000 /dev/urandom > "$tree/$f"; done
head -c 70000 /dev/urandom > "$tree/Long Folder Name/a long file name.bin"
echo "kept" > "$tree/Long Folder Name/Deeper one/Mixed Case notes.txt"
answers='y\n\nn\n '
run() {  # drive C:, drive A:, extra environment
  local c=$1 a=$2; shift 2
  rm -f "$a"
  printf "$answers" | env -u COMSPEC "$@" QUILLBOOT_DRIVE_C="$c" QUILLBOOT_DRIVE_A="$a" "$bin" > "$work/out.txt" 2>&1
}
case=folder
cp -r "$tree" "$work/folder"
run "$work/folder" "$work/ref.img" || fail "status $?"
floppy_files() {  # what a floppy holds, without label and serial
  mdir -b -/ -i "$1" :: | sort
  for f in $(mdir -b -/ -i "$1" :: | sort); do echo "== $f"; mtype -i "$1" "$f"; done
}
floppy_files "$work/ref.img" > "$work/ref.txt"
grep -q "DEVICE=C:\\\\CDROM\\\\CDROM.SYS" "$work/ref.txt" || fail "the folder run made no CD-ROM line"
grep -q "Scanning old DOS configuration files in Windows95" "$work/out.txt" || fail "the folder run made no second pass"

# One disk: random bytes everywhere, a Linux partition first, then the FAT
# one (active), or the FAT volume logical inside an extended partition, or
# no table at all. Sets start and count (sectors) of the FAT volume.
make_disk() {  # fat layout file
  local fat=$1 layout=$2 img=$3 mb type
  case $fat in 12) mb=5; type=01 ;; 16) mb=20; type=06 ;; 32) mb=40; type=0c ;; esac
  head -c $(( (mb + 3) * 1024 * 1024 )) /dev/urandom > "$img"
  case $layout in
    bare) truncate -s $(( mb * 1024 * 1024 )) "$img"; start=0; count=$(( mb * 2048 )) ;;
    primary)
      printf 'label: dos\nstart=2048, size=2048, type=83\nstart=4096, size=%d, type=%s, bootable\n' \
        $(( mb * 2048 )) $type | sfdisk -q "$img"
      start=4096; count=$(( mb * 2048 )) ;;
    logical)
      printf 'label: dos\nstart=2048, size=1024, type=83\nstart=3072, type=5\nstart=4096, size=%d, type=%s\n' \
        $(( mb * 2048 )) $type | sfdisk -q "$img"
      start=4096; count=$(( mb * 2048 )) ;;
  esac
  local sizes=""; [ "$fat" = 32 ] && sizes="-s 1"
  mkfs.fat -F "$fat" $sizes -n PCDISK --offset "$start" "$img" $(( count / 2 )) > "$work/mkfs.txt" 2>&1 || { cat "$work/mkfs.txt"; fail mkfs.fat; }
  mcopy -s -i "$img@@$(( start * 512 ))" "$tree"/* ::
}

outside() {  # checksums of everything before and after the volume
  { head -c $(( start * 512 )) "$1" | sha256sum; tail -c +$(( (start + count) * 512 + 1 )) "$1" | sha256sum; }
}

# fat layout container [QUILLBOOT_C_PARTITION]
cases=()
for fat in $fats; do
  cases+=("$fat primary raw" "$fat primary fixed" "$fat primary dynamic")
done
cases+=("12 logical raw 5" "32 logical dynamic 5" "16 bare raw" "32 bare fixed" "16 primary block-device")
for row in "${cases[@]}"; do
  set -- $row
  fat=$1 layout=$2 container=$3 partition=${4:-}
  case="FAT$fat $layout $container${partition:+ partition $partition}"
  make_disk "$fat" "$layout" "$work/disk.raw"
  outside "$work/disk.raw" > "$work/outside.before"
  image="$work/disk.raw"
  if [ "$container" = block-device ]; then
    if ! loop=$(losetup -f --show "$work/disk.raw" 2>/dev/null); then
      loop=""; echo "skipped: $case (no loop devices here)"; continue
    fi
    image=$loop
  elif [ "$container" != raw ]; then
    image="$work/disk.vhd"
    rm -f "$image"
    qemu-img convert -f raw -O vpc -o subformat=$container,force_size=on "$work/disk.raw" "$image"
  fi
  env=(); [ -n "$partition" ] && env=(QUILLBOOT_C_PARTITION="$partition")
  status=0; run "$image" "$work/a.img" "${env[@]}" || status=$?
  [ -z "$loop" ] || { losetup -d "$loop"; loop=""; }
  [ "$status" = 0 ] || fail "status $status"
  grep -q "Scanning old DOS configuration files in Windows95" "$work/out.txt" || fail "no second pass"
  floppy_files "$work/a.img" > "$work/got.txt"
  diff "$work/ref.txt" "$work/got.txt" > /dev/null || fail "the floppy differs from the folder's: $(diff "$work/ref.txt" "$work/got.txt" | head)"
  after="$work/disk.raw"
  if [ "$container" = fixed ] || [ "$container" = dynamic ]; then
    after="$work/back.raw"; rm -f "$after"
    qemu-img convert -f vpc -O raw "$image" "$after" || fail "qemu-img cannot convert it back"
  fi
  outside "$after" | cmp -s - "$work/outside.before" || fail "bytes outside the volume changed"
  dd if="$after" of="$work/vol.img" bs=512 skip="$start" count="$count" status=none
  fsck.fat -n "$work/vol.img" > "$work/fsck.txt" 2>&1 || { cat "$work/fsck.txt"; fail "fsck.fat"; }
  rm -rf "$work/got"; mkdir "$work/got"
  mcopy -s -n -i "$work/vol.img" "::*" "$work/got/"
  diff -r "$work/folder" "$work/got" > "$work/diff.txt" || { cat "$work/diff.txt"; fail "C: holds other files than the folder"; }
  mdir -/ -i "$work/vol.img" :: | grep -q "a long file name.bin" || fail "long name lost"
  echo "ok: $case"
done
