#!/usr/bin/env bash
# Disk faults of drive A: reach the user as the system's own texts:
# a floppy image in a missing folder (not ready) with Q and with T after the
# folder was made, a file that is not a floppy, and an unformatted image.
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; cat "$work/out.txt" 2>/dev/null; exit 1; }
mkdir -p "$work/c"
printf 'DEVICE=C:\\CDROM\\CDROM.SYS /D:MSCD001\r\n' > "$work/c/CONFIG.SYS"
printf 'PATH C:\\DOS\r\n' > "$work/c/AUTOEXEC.BAT"
not_ready='Please check to see there is a disk in drive A. If there is not'
answers='[T]ry again  [Q]uit'
run() {  # drive A: path, then the input on stdin
  env -u COMSPEC QUILLBOOT_DRIVE_C="$work/c" QUILLBOOT_DRIVE_A="$1" "$bin" > "$work/out.txt" 2>&1
}

# 1. Not ready, Q: the program ends at once with status 1.
status=0; printf 'y\nq' | run "$work/nofolder/a.img" || status=$?
[ "$status" = 1 ] || fail "Q: status $status"
grep -q "$not_ready" "$work/out.txt" || fail "no not-ready text"
grep -qF "$answers" "$work/out.txt" || fail "no answer line"
grep -q "Formatting Boot Disk" "$work/out.txt" && fail "went on after Q"
[ ! -e "$work/nofolder" ] || fail "made the folder"

# 2. Not ready, then T once the folder exists: on to a finished floppy.
rm -f "$work/c/BOOTDISK."*
fifo="$work/in.fifo"; mkfifo "$fifo"
run "$work/later/a.img" < "$fifo" & pid=$!
exec 3> "$fifo"
printf 'y\n' >&3
for _ in $(seq 100); do grep -q "$not_ready" "$work/out.txt" 2>/dev/null && break; sleep 0.1; done
grep -q "$not_ready" "$work/out.txt" || fail "T: no not-ready text"
mkdir "$work/later"
printf 't\nn\n ' >&3
exec 3>&-
status=0; wait $pid || status=$?
[ "$status" = 0 ] || fail "T: status $status"
MTOOLS_SKIP_CHECK=1 mtype -i "$work/later/a.img" ::AUTOEXEC.BAT | grep -q "PATH C:" || fail "T: floppy not made"
fsck.fat -n "$work/later/a.img" >/dev/null || fail "T: fsck"

# 3. A file that is not a floppy: "Unknown media type", and it stays as it was.
head -c 100000 /dev/urandom > "$work/notafloppy.bin"
cp "$work/notafloppy.bin" "$work/copy.bin"
status=0; printf 'y\nt\nq' | run "$work/notafloppy.bin" || status=$?
[ "$status" = 1 ] || fail "unknown media: status $status"
[ "$(grep -c "Unknown media type" "$work/out.txt")" -ge 2 ] || fail "unknown media text not shown twice after T"
cmp -s "$work/notafloppy.bin" "$work/copy.bin" || fail "the file was changed"

# 4. An unformatted image shows nothing and goes on to FORMAT.
: > "$work/empty.img"
status=0; printf 'y\n\nn\n ' | run "$work/empty.img" || status=$?
[ "$status" = 0 ] || fail "unformatted: status $status"
grep -qF "$answers" "$work/out.txt" && fail "unformatted: a critical-error prompt was shown"
grep -q "Format complete." "$work/out.txt" || fail "unformatted: no FORMAT"
echo "critical errors ok"
