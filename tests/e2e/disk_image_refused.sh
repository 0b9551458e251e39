#!/usr/bin/env bash
# Disk images that cannot be drive C:, and one that cannot be written.
# A refused image gives one line on standard error and status 2 before the
# title screen, and the file stays byte for byte as it was. A read-only
# image is a C: that cannot be written: the write-protect error, and Q ends
# the run with the image unchanged.
# Usage: disk_image_refused.sh quillboot [ON|OFF]   (whether QEMU serves qcow2: QB_NBD)
set -euo pipefail
bin=$1 served=${2:-OFF}
work=$(mktemp -d)
loop=""
trap '[ -z "$loop" ] || losetup -d "$loop"; rm -rf "$work"' EXIT
chmod 755 "$work"
export MTOOLS_SKIP_CHECK=1
fail() { echo "FAIL $case: $*"; cat "$work/out.txt"; exit 1; }
run() {  # drive C:, input, then more NAME=VALUE or a command in front of the program (setpriv)
  local c=$1 input=$2; shift 2
  printf "$input" | env -u COMSPEC QUILLBOOT_DRIVE_C="$c" QUILLBOOT_DRIVE_A="$work/a.img" "$@" "$bin" \
    > "$work/out.txt" 2> "$work/err.txt"
}

qemu-img create -q -f qcow2 "$work/pc.qcow2" 64M
truncate -s 8M "$work/linux.img"
printf 'label: dos\nstart=2048, size=4096, type=83, bootable\nstart=6144, type=82\n' | sfdisk -q "$work/linux.img"
truncate -s 4M "$work/past.img"
printf 'label: dos\nstart=2048, size=4096, type=6, bootable\n' | sfdisk -q "$work/past.img"
truncate -s 2M "$work/past.img"  # the partition now runs past the disk's end
mkfs.fat -F 12 --offset 2048 "$work/past.img" 512 > /dev/null 2>&1
head -c 1048576 /dev/urandom > "$work/noise.bin"
nl=$'\n'
mkdir "$work/odd${nl}name"; cp "$work/pc.qcow2" "$work/odd${nl}name/pc.qcow2"

# An empty qcow2: refused by its format, or, served by QEMU, for what it holds.
qcow2_says="disk image is in qcow2 format; convert it with: qemu-img convert -O raw"
odd_says="$qcow2_says '$work/odd?name/pc.qcow2' '$work/odd?name/pc.img'"
qcow2_says="$qcow2_says $work/pc.qcow2 $work/pc.img"
if [ "$served" = ON ]; then
  qcow2_says="the qcow2 holds neither a partition table nor a FAT volume"
  odd_says=$qcow2_says
fi
# file | QUILLBOOT_C_PARTITION | the whole line on standard error
cases=(
  "$work/pc.qcow2||quillboot: QUILLBOOT_DRIVE_C=$work/pc.qcow2: $qcow2_says"
  "$work/linux.img||quillboot: QUILLBOOT_DRIVE_C=$work/linux.img: no FAT partition in the partition table (found partition 1 (type 83h), partition 2 (type 82h)); name one with QUILLBOOT_C_PARTITION=N"
  "$work/linux.img|2|quillboot: QUILLBOOT_C_PARTITION=2: partition 2 (type 82h) holds no FAT volume"
  "$work/linux.img|9|quillboot: QUILLBOOT_C_PARTITION=9: the disk image has no partition 9"
  "$work/past.img||quillboot: QUILLBOOT_DRIVE_C=$work/past.img: partition 1 (type 06h) runs past the end of the disk"
  "$work/noise.bin||quillboot: QUILLBOOT_DRIVE_C=$work/noise.bin: neither a partition table nor a FAT volume found; if it is a disk image in another format, convert it with: qemu-img convert -O raw $work/noise.bin $work/noise.img"
  "$work/odd${nl}name/pc.qcow2||quillboot: QUILLBOOT_DRIVE_C=$work/odd?name/pc.qcow2: $odd_says"
)
for row in "${cases[@]}"; do
  IFS='|' read -r -d '' file partition want < <(printf '%s' "$row") || true
  case="$(basename "$file") ${partition}"
  sum=$(sha256sum < "$file")
  env=(); [ -n "$partition" ] && env=(QUILLBOOT_C_PARTITION="$partition")
  status=0; run "$file" 'y\n\nn\n ' "${env[@]}" || status=$?
  [ "$status" = 2 ] || fail "status $status"
  [ "$(cat "$work/err.txt")" = "$want" ] || fail "message: $(cat "$work/err.txt")"
  [ ! -s "$work/out.txt" ] || fail "something was shown before it stopped"
  [ "$(sha256sum < "$file")" = "$sum" ] || fail "the file changed"
  [ ! -e "$work/a.img" ] || fail "a floppy was made"
  echo "ok: refused $case"
done

# A read-only image as a plain user: the system's write-protect text for C:.
case=read-only
truncate -s 8M "$work/ro.img"
printf 'label: dos\nstart=2048, size=8192, type=1, bootable\n' | sfdisk -q "$work/ro.img"
mkfs.fat -F 12 --offset 2048 "$work/ro.img" 4096 > /dev/null 2>&1
printf 'FILES=30\r\n' > "$work/CONFIG.SYS"; printf 'PATH C:\\DOS\r\n' > "$work/AUTOEXEC.BAT"
mcopy -i "$work/ro.img@@1M" "$work/CONFIG.SYS" "$work/AUTOEXEC.BAT" ::
chmod 444 "$work/ro.img"
sum=$(sha256sum < "$work/ro.img")
status=0
run "$work/ro.img" 'y\nq' setpriv --reuid=65534 --regid=65534 --clear-groups || status=$?
[ "$status" = 1 ] || fail "status $status"
grep -q "write protected" "$work/out.txt" || fail "no write-protect text"
[ ! -s "$work/err.txt" ] || fail "a set-up message: $(cat "$work/err.txt")"
[ "$(sha256sum < "$work/ro.img")" = "$sum" ] || fail "the image changed"
echo "ok: read-only image"

# The same image as a read-only block device, even to root.
case=read-only-device
if loop=$(losetup -r -f --show "$work/ro.img" 2>/dev/null); then
  status=0; run "$loop" 'y\nq' || status=$?
  losetup -d "$loop"; loop=""
  [ "$status" = 1 ] || fail "status $status"
  grep -q "write protected" "$work/out.txt" || fail "no write-protect text"
  [ "$(sha256sum < "$work/ro.img")" = "$sum" ] || fail "the image changed"
  echo "ok: read-only block device"
else
  echo "skipped: read-only block device (no loop devices here)"
fi

# An image another program holds a lock on (as an emulator running it
# does): quillboot stops before anything is written.
case=locked
chmod 644 "$work/ro.img"; cp "$work/ro.img" "$work/locked.img"
sum=$(sha256sum < "$work/locked.img")
# The holder opens the pipe only once it has the lock, so opening the other
# end waits for that; closing it lets the holder go.
mkfifo "$work/holder.in"
flock "$work/locked.img" cat "$work/holder.in" > /dev/null & holder=$!
exec 8> "$work/holder.in"
status=0; run "$work/locked.img" 'y\n\nn\n ' 8>&- || status=$?
exec 8>&-; wait "$holder" 2>/dev/null || true
[ "$status" = 2 ] || fail "status $status"
grep -q "^quillboot: QUILLBOOT_DRIVE_C=$work/locked.img: in use by another program" "$work/err.txt" || fail "message: $(cat "$work/err.txt")"
[ "$(sha256sum < "$work/locked.img")" = "$sum" ] || fail "the image changed"
echo "ok: locked image"
