#!/usr/bin/env bash
# The floppy of a real run boots, at every standard floppy size: quillboot
# runs from a fixture C: holding the probe system files of each DOS to a
# finished floppy on an image of that size; the image keeps its size, is
# clean, and holds DOS's own parameters for it; QEMU (which picks the drive
# type from the image size) boots it, and the probe checks its hand-off and
# exits QEMU with 33.
#   boot_full_run.sh QUILLBOOT PROBES [SYSTEM...]   (default: every DOS)
set -euo pipefail
bin=$1 probes=$2
shift 2
systems=("$@")
[ ${#systems[@]} -gt 0 ] || systems=(msdos msdos7 freedos)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../common.sh"
system="" kb=""
fail() { echo "FAIL $system ${kb}K: $*"; tr -d '\r' < "$work/out.txt" 2> /dev/null | tail -n 30; exit 1; }

# DOS's standard floppy formats (Microsoft KB Q75131): size in KB, FORMAT's
# name for it, media byte, sectors per track, heads, sectors per cluster,
# root directory entries, sectors per FAT, total disk space in bytes.
sizes=(
  "160  160K  0xfe  8 1 1  64 1 160,256"
  "180  180K  0xfc  9 1 1  64 2 179,712"
  "320  320K  0xff  8 2 2 112 1 322,560"
  "360  360K  0xfd  9 2 2 112 2 362,496"
  "720  720K  0xf9  9 2 2 112 3 730,112"
  "1200 1.2M  0xf9 15 2 1 224 7 1,213,952"
  "1440 1.44M 0xf0 18 2 1 224 9 1,457,664"
  "2880 2.88M 0xf0 36 2 2 240 9 2,931,712"
)

for system in "${systems[@]}"; do
  for row in "${sizes[@]}"; do
    read -r kb name media spt heads spc root spf total <<< "$row"
    rm -rf "$work/c" "$work/a.img" "$work/old.txt"
    mkdir -p "$work/c/CDROM"
    cp "$probes/$system/"* "$work/c/"
    printf 'DEVICEHIGH=C:\\CDROM\\CDROM.SYS /D:MSCD001\r\nFILES=30\r\n' > "$work/c/CONFIG.SYS"
    printf 'LH C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:10\r\nPATH C:\\DOS\r\n' > "$work/c/AUTOEXEC.BAT"
    if [ "$system" = msdos7 ]; then
      # A floppy in use, formatted elsewhere: listed, then erased at its size.
      mformat -C -i "$work/a.img" -f "$kb" ::
      echo old > "$work/old.txt"
      mcopy -i "$work/a.img" "$work/old.txt" ::OLDGAME.TXT
      input=$'y\ny\n \n\nn\n '
    else
      # A blank image of that size.
      truncate -s "${kb}K" "$work/a.img"
      input=$'y\n\nn\n '
    fi
    status=0
    printf %s "$input" | env -u COMSPEC QUILLBOOT_DRIVE_C="$work/c" QUILLBOOT_DRIVE_A="$work/a.img" "$bin" \
      > "$work/out.txt" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "quillboot status $status"
    if [ "$system" = msdos7 ]; then
      grep -q "^OLDGAME.TXT" "$work/out.txt" || fail "the floppy's file was not listed"
    fi
    grep -qF "Formatting $name"$'\r' "$work/out.txt" || fail "FORMAT did not say \"Formatting $name\""
    grep -q "^ *$total bytes total disk space" "$work/out.txt" || fail "FORMAT's total is not $total"
    grep -q "System transferred" "$work/out.txt" || fail "no system transferred"
    [ "$(stat -c %s "$work/a.img")" = $((kb * 1024)) ] || fail "the image is $(stat -c %s "$work/a.img") bytes"
    fsck.fat -n "$work/a.img" > "$work/fsck.txt" 2>&1 || { cat "$work/fsck.txt"; fail "fsck.fat -n"; }
    minfo -i "$work/a.img" :: > "$work/minfo.txt" || fail "minfo cannot read the image"
    for field in "media descriptor byte: $media" "sectors per track: $spt" "heads: $heads" \
                 "cluster size: $spc sectors" "max available root directory slots: $root" \
                 "sectors per fat: $spf" "small size: $((kb * 2)) sectors" "fats: 2"; do
      grep -qx "$field" "$work/minfo.txt" || { cat "$work/minfo.txt"; fail "minfo has no \"$field\""; }
    done
    mtype -i "$work/a.img" ::CONFIG.SYS | grep -q "DEVICE=C:\\\\CDROM\\\\CDROM.SYS" || fail "CONFIG.SYS"
    mtype -i "$work/a.img" ::AUTOEXEC.BAT | grep -q "PATH C:\\\\DOS" || fail "AUTOEXEC.BAT"
    status=$(boot_floppy "$work/a.img" "$work/serial.txt")
    [ "$status" = 33 ] || { cat "$work/serial.txt"; fail "QEMU status $status"; }
    echo "ok: $system ${kb}K floppy of a full run boots"
  done
done
