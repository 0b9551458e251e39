#!/usr/bin/env bash
# Drive C: served by QEMU, the cases around the whole run: an image a
# running QEMU holds, a read-only image, a format QEMU can only read,
# Ctrl-C, SIGTERM and SIGHUP at FORMAT's prompt, qemu-nbd or libnbd missing, a
# damaged image, a differencing VHD, and a path QEMU could misread. After
# each no qemu-nbd and no socket is left.
set -euo pipefail
bin=$(realpath "$1")
work=$(mktemp -d)
holder=""
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
chmod 755 "$work"
export MTOOLS_SKIP_CHECK=1 TMPDIR="$work/tmp"
mkdir -m 1777 "$work/tmp"
case=setup
fail() { echo "FAIL $case: $*"; cat "$work/out.txt" "$work/err.txt" 2>/dev/null | tail -20; exit 1; }
run() {  # drive C:, input, then more NAME=VALUE or a command in front of the program (setpriv)
  local c=$1 input=$2; shift 2
  rm -f "$work/a.img"
  printf "$input" | env -u COMSPEC QUILLBOOT_DRIVE_C="$c" QUILLBOOT_DRIVE_A="$work/a.img" "$@" "$bin" \
    > "$work/out.txt" 2> "$work/err.txt"
}
nothing_left() {  # no qemu-nbd of ours, nothing in TMPDIR
  if pgrep -f -- "file.filename=$work" > /dev/null; then fail "qemu-nbd is still running"; fi
  [ -z "$(ls -A "$work/tmp")" ] || fail "left in TMPDIR: $(ls -A "$work/tmp")"
}
user_files() {  # the files on the volume of a qcow2
  rm -f "$work/back.raw"; qemu-img convert -O raw "$1" "$work/back.raw"
  mdir -b -/ -i "$work/back.raw@@1M" :: | sort
}

truncate -s 18M "$work/pc.raw"
printf 'label: dos\nstart=2048, size=32768, type=06, bootable\n' | sfdisk -q "$work/pc.raw"
mkfs.fat -F 16 --offset 2048 "$work/pc.raw" 16384 > /dev/null 2>&1
printf 'FILES=30\r\n' > "$work/CONFIG.SYS"; printf 'PATH C:\\DOS\r\n' > "$work/AUTOEXEC.BAT"
mcopy -i "$work/pc.raw@@1M" "$work/CONFIG.SYS" "$work/AUTOEXEC.BAT" ::
qemu-img convert -f raw -O qcow2 "$work/pc.raw" "$work/pc.qcow2"
user_files "$work/pc.qcow2" > "$work/files.before"

case="held by a running QEMU"
cp "$work/pc.qcow2" "$work/held.qcow2"
sum=$(sha256sum < "$work/held.qcow2")
# qemu-io holds the image until its input ends. Its prompt comes once the
# image is open: no probe of the lock that could race its opening, no timer.
mkfifo "$work/holder.in" "$work/holder.out"
qemu-io -f qcow2 "$work/held.qcow2" < "$work/holder.in" > "$work/holder.out" 2> "$work/holder.err" & holder=$!
exec 8> "$work/holder.in" 9< "$work/holder.out"
read -r -t 60 -N 8 prompt <&9 || prompt=""
[ "$prompt" = "qemu-io>" ] || fail "qemu-io did not open the image: $(head -c 300 "$work/holder.err")"
status=0; run "$work/held.qcow2" 'y\n\nn\n ' 8>&- 9<&- || status=$?
exec 8>&- 9<&-; wait "$holder" 2>/dev/null || true; holder=""
[ "$status" = 2 ] || fail "status $status"
want="quillboot: QUILLBOOT_DRIVE_C=$work/held.qcow2: in use by another program; try again when it has finished"
[ "$(cat "$work/err.txt")" = "$want" ] || fail "message: $(cat "$work/err.txt")"
[ "$(sha256sum < "$work/held.qcow2")" = "$sum" ] || fail "the image changed"
nothing_left; echo "ok: $case"

case="read-only qcow2 as a plain user"
cp "$work/pc.qcow2" "$work/ro.qcow2"; chmod 444 "$work/ro.qcow2"
sum=$(sha256sum < "$work/ro.qcow2")
status=0; run "$work/ro.qcow2" 'y\nq' setpriv --reuid=65534 --regid=65534 --clear-groups || status=$?
[ "$status" = 1 ] || fail "status $status"
grep -q "write protected" "$work/out.txt" || fail "no write-protect text"
[ ! -s "$work/err.txt" ] || fail "a set-up message: $(cat "$work/err.txt")"
[ "$(sha256sum < "$work/ro.qcow2")" = "$sum" ] || fail "the image changed"
nothing_left; echo "ok: $case"

case="streamOptimized VMDK"
qemu-img convert -f raw -O vmdk -o subformat=streamOptimized "$work/pc.raw" "$work/so.vmdk"
sum=$(sha256sum < "$work/so.vmdk")
status=0; run "$work/so.vmdk" 'y\nq' || status=$?
[ "$status" = 1 ] || fail "status $status"
grep -q "write protected" "$work/out.txt" || fail "no write-protect text"
[ "$(sha256sum < "$work/so.vmdk")" = "$sum" ] || fail "the image changed"
nothing_left; echo "ok: $case"

# Ctrl-C comes from the terminal to the whole foreground process group.
for sig in INT TERM HUP; do
  case="SIG$sig at FORMAT's prompt"
  cp "$work/pc.qcow2" "$work/sig.qcow2"
  rm -f "$work/a.img" "$work/in"; mkfifo "$work/in"
  QUILLBOOT_DRIVE_C="$work/sig.qcow2" QUILLBOOT_DRIVE_A="$work/a.img" setsid "$bin" < "$work/in" > "$work/out.txt" 2>&1 &
  pid=$!
  exec 7> "$work/in"
  printf 'y\n' >&7
  for _ in $(seq 200); do grep -q "press ENTER when ready" "$work/out.txt" && break; sleep 0.1; done
  grep -q "press ENTER when ready" "$work/out.txt" || fail "no FORMAT prompt"
  pgrep -f -- "file.filename=$work/sig.qcow2" > /dev/null || fail "no qemu-nbd while running"
  if [ $sig = INT ]; then kill -INT -- "-$pid"; else kill -$sig "$pid"; fi
  # Each ends the run before the floppy is made, cleaned up, status 1.
  status=0; wait "$pid" || status=$?
  exec 7>&-
  [ "$status" = 1 ] || fail "status $status"
  nothing_left
  user_files "$work/sig.qcow2" > "$work/files.after" || true
  diff "$work/files.before" "$work/files.after" > /dev/null || fail "C: holds other files: $(diff "$work/files.before" "$work/files.after" | tr "\n" " ")"
  qemu-img check -q "$work/sig.qcow2" || fail "qemu-img check"
  echo "ok: $case"
done

case="qemu-nbd not on the PATH"
mkdir "$work/bin"
sum=$(sha256sum < "$work/pc.qcow2")
status=0; run "$work/pc.qcow2" 'y\n\nn\n ' PATH="$work/bin" || status=$?
[ "$status" = 2 ] || fail "status $status"
want="quillboot: QUILLBOOT_DRIVE_C=$work/pc.qcow2: disk image is in qcow2 format; install qemu-utils, or convert it with: qemu-img convert -O raw $work/pc.qcow2 $work/pc.img"
[ "$(cat "$work/err.txt")" = "$want" ] || fail "message: $(cat "$work/err.txt")"
[ "$(sha256sum < "$work/pc.qcow2")" = "$sum" ] || fail "the image changed"
echo "ok: $case"

case="libnbd cannot be loaded"
# It is loaded only for such an image: hidden in a private mount
# namespace, the refusal names its package and nothing is started.
lib=$(ldconfig -p | awk '$1 == "libnbd.so.0" && !found { print $NF; found = 1 }')  # no early exit: pipefail
if [ -n "$lib" ] && unshare -m true 2> /dev/null; then
  status=0
  run "$work/pc.qcow2" 'y\n\nn\n ' unshare -m sh -c 'mount --bind /dev/null "$0" && exec "$@"' "$lib" || status=$?
  [ "$status" = 2 ] || fail "status $status"
  want="quillboot: QUILLBOOT_DRIVE_C=$work/pc.qcow2: disk image is in qcow2 format; install libnbd0, or convert it with: qemu-img convert -O raw $work/pc.qcow2 $work/pc.img"
  [ "$(cat "$work/err.txt")" = "$want" ] || fail "message: $(cat "$work/err.txt")"
  [ "$(sha256sum < "$work/pc.qcow2")" = "$sum" ] || fail "the image changed"
  nothing_left
  echo "ok: $case"
else
  echo "skipped: $case (no libnbd.so.0 or no mount namespace)"
fi

case="damaged qcow2"
cp "$work/pc.qcow2" "$work/bad.qcow2"
printf '\x00\x00\x00\x00\x00\x01\x23\x45' | dd of="$work/bad.qcow2" bs=1 seek=40 conv=notrunc status=none  # L1 table offset
sum=$(sha256sum < "$work/bad.qcow2")
status=0; run "$work/bad.qcow2" 'y\n\nn\n ' || status=$?
[ "$status" = 2 ] || fail "status $status"
[ "$(wc -l < "$work/err.txt")" = 1 ] || fail "not one line"
grep -q "^quillboot: QUILLBOOT_DRIVE_C=$work/bad.qcow2: QEMU cannot open it as qcow2: .*L1 table" "$work/err.txt" ||
  fail "message: $(cat "$work/err.txt")"
[ ! -s "$work/out.txt" ] || fail "something was shown before it stopped"
[ "$(sha256sum < "$work/bad.qcow2")" = "$sum" ] || fail "the image changed"
nothing_left; echo "ok: $case ($(cat "$work/err.txt"))"

case="differencing VHD"
# A dynamic VHD made into a differencing one: its type in both copies of
# the footer, and their checksums.
qemu-img create -q -f vpc "$work/child.vhd" 10M
size=$(stat -c %s "$work/child.vhd")
for at in 0 $(( size - 512 )); do
  printf '\x00\x00\x00\x04\x00\x00\x00\x00' | dd of="$work/child.vhd" bs=1 seek=$(( at + 60 )) conv=notrunc status=none
  total=$(od -An -v -tu1 -j "$at" -N 512 "$work/child.vhd" | tr -s ' ' '\n' | awk '{ s += $1 } END { print s }')
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(( (~total >> 24) & 255 )) $(( (~total >> 16) & 255 )) \
    $(( (~total >> 8) & 255 )) $(( ~total & 255 )))" | dd of="$work/child.vhd" bs=1 seek=$(( at + 64 )) conv=notrunc status=none
done
sum=$(sha256sum < "$work/child.vhd")
status=0; run "$work/child.vhd" 'y\n\nn\n ' || status=$?
[ "$status" = 2 ] || fail "status $status"
want="quillboot: QUILLBOOT_DRIVE_C=$work/child.vhd: disk image is a differencing VHD, whose parent image neither this program nor QEMU reads; merge it into its parent first"
[ "$(cat "$work/err.txt")" = "$want" ] || fail "message: $(cat "$work/err.txt")"
[ "$(sha256sum < "$work/child.vhd")" = "$sum" ] || fail "the image changed"
nothing_left; echo "ok: $case"

case="a path with a comma and a colon, starting with json:"
mkdir "$work/odd"
cp "$work/pc.qcow2" "$work/odd/json:{\"a\",b}:c.qcow2"
status=0; (cd "$work/odd" && run "json:{\"a\",b}:c.qcow2" 'y\n\nn\n ') || status=$?
[ "$status" = 0 ] || fail "status $status"
mdir -b -i "$work/a.img" :: | grep -q "CONFIG.SYS" || fail "no CONFIG.SYS on the floppy"
qemu-img check -q -f qcow2 "$work/odd/json:{\"a\",b}:c.qcow2" 2>/dev/null ||
  qemu-img check -q --image-opts "driver=qcow2,file.driver=file,file.filename=$work/odd/json:{\"a\",,b}:c.qcow2" ||
  fail "qemu-img check"
nothing_left; echo "ok: $case"
