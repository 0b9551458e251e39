#!/usr/bin/env bash
# QBOOT.COM on a nearly full drive C: (a small tmpfs in a private mount
# namespace): the working files fit, the cleaned text would not. The run
# ends before FORMAT with its message and status 1, the floppy as it was,
# and only the user's files on C:.
#   full_c_test.sh QBOOT.COM
source "$(dirname "$0")/common.sh"
com=$1
command -v dosbox > /dev/null || { echo "dosbox not installed" >&2; exit 77; }
command -v nasm > /dev/null || { echo "nasm not installed" >&2; exit 77; }
unshare -m true 2> /dev/null || { echo "no private mount namespace here" >&2; exit 77; }

# A CD-ROM driver's folder on 1,500 lines of CONFIG.SYS, all different and
# all copied: the cleaned file is as large as the working file.
mkdir -p "$tmp/user/CDROM" "$tmp/user/DOS"
{
  printf 'DEVICEHIGH=C:\\CDROM\\ATAPI.SYS /D:MSCD001\r\n'
  for i in $(seq 1 1500); do printf 'DEVICE=C:\\CDROM\\PART%d.SYS /Q\r\n' "$i"; done
} > "$tmp/user/CONFIG.SYS"
printf 'LH C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:10\r\n' > "$tmp/user/AUTOEXEC.BAT"
nasm -f bin "$here/format.asm" -o "$tmp/user/DOS/FORMAT.COM"
nasm -f bin "$here/sys.asm" -o "$tmp/user/DOS/SYS.COM"
used_floppy "$tmp/a.img"
cp "$tmp/a.img" "$tmp/before.img"
printf 'Y\r\nY\r\n\r\n\r\n' > "$tmp/in.txt"
mkdir -p "$tmp/c"

unshare -m bash -s "$here" "$com" "$tmp" << 'INNER'
set -euo pipefail
here=$1 com=$2 tmp=$3
mount -t tmpfs -o size=1m tmpfs "$tmp/c"
cp -r "$tmp/user/." "$tmp/c/"
# Room for the working files (about 48 KB and a line) and 16 KB more: not
# for the cleaned text as well.
head -c $(($(df --output=avail -B1 "$tmp/c" | tail -1) - 48 * 1024 - 4096 - 16 * 1024)) /dev/zero > "$tmp/c/FILLER.BIN"
rc=0
"$here/dosbox_run.sh" "$tmp/dos" "$com" "$tmp/c" "$tmp/a.img" "$tmp/in.txt" || rc=$?
rm -f "$tmp/c/FILLER.BIN"
(cd "$tmp/c" && find . -type f | sort | xargs md5sum) > "$tmp/c-after.txt"
echo "$rc" > "$tmp/dosbox-rc.txt"
INNER

(cd "$tmp/user" && find . -type f | sort | xargs md5sum) > "$tmp/c-before.txt"
[ "$(cat "$tmp/dosbox-rc.txt")" = 0 ] || { fail "DOSBox run"; exit 1; }
out=$(tr -d '\r' < "$tmp/dos/d/OUT.TXT")
rc=$(dos_status "$tmp/dos")
[ "$rc" = 1 ] || fail "exit status $rc"
grep -q "Couldn't clean up the boot files on drive C:!" <<< "$out" || fail "no message that C: has no room"
grep -q "FORMAT ran with" <<< "$out" && fail "FORMAT ran"
grep -q "ready to be used as a boot disk" <<< "$out" && fail "called ready"
cmp -s "$tmp/a.img" "$tmp/before.img" || fail "the floppy was written"
cmp -s "$tmp/c-before.txt" "$tmp/c-after.txt" || {
  fail "C:'s files changed"
  diff "$tmp/c-before.txt" "$tmp/c-after.txt" >&2 || true
}
if [ "$failures" = 0 ]; then echo "ok: nearly full C:"; else sed 's/^/  | /' <<< "$out" >&2; fi
exit $((failures > 0))
