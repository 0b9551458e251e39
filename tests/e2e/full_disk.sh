#!/usr/bin/env bash
# Drive C: fills up while the working files are written: the run fails with
# its message, no floppy is written, and only the user's files stay on C:.
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/c"
printf 'FILES=30\r\n' > "$work/c/CONFIG.SYS"
{ printf 'PATH C:\\DOS\r\n'; for i in $(seq 400); do printf 'SET BLASTER=A220 I5 D1 H5 P330 T6 %04d\r\n' "$i"; done; } > "$work/c/AUTOEXEC.BAT"
cp -r "$work/c" "$work/user-files"

# A private mount namespace: the small tmpfs is seen by this test alone.
unshare -m bash -s "$bin" "$work" <<'INNER'
set -euo pipefail
bin=$1 work=$2
mount -t tmpfs -o size=64k tmpfs "$work/c"
cp "$work/user-files/"* "$work/c/"
# Leave a little room only: the header fits, the picked lines do not.
head -c $(( $(df --output=avail -B1 "$work/c" | tail -1) - 4096 )) /dev/zero > "$work/c/FILLER.BIN" || true
printf 'y\ny\n' | env -u COMSPEC QUILLBOOT_DRIVE_C="$work/c" QUILLBOOT_DRIVE_A="$work/a.img" "$bin" > "$work/out.txt" 2>&1 && status=0 || status=$?
rm -f "$work/c/FILLER.BIN"
ls -A "$work/c" > "$work/left.txt"
for f in CONFIG.SYS AUTOEXEC.BAT; do cmp "$work/c/$f" "$work/user-files/$f"; done
echo "$status" > "$work/status.txt"
INNER

fail() { echo "FAIL: $*"; cat "$work/out.txt"; exit 1; }
[ "$(cat "$work/status.txt")" = 1 ] || fail "status $(cat "$work/status.txt")"
grep -q "Couldn't write the boot files to drive C:!" "$work/out.txt" || fail "no failure line"
[ ! -e "$work/a.img" ] || fail "a floppy was written"
[ "$(cat "$work/left.txt")" = "$(printf 'AUTOEXEC.BAT\nCONFIG.SYS')" ] || fail "left on C: $(cat "$work/left.txt")"
grep -q "Formatting Boot Disk" "$work/out.txt" && fail "went on to FORMAT"
echo "full drive C: ok"
