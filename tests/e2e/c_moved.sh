#!/usr/bin/env bash
# Drive C: moved aside while the run waits at the diskette prompt (its
# working files made), and another put at its name holding files of the
# same names: the run goes on with the C: it checked and locked at set-up,
# and the other is left byte for byte as it was. For C: a folder and a
# disk image.
set -euo pipefail
. "$(dirname "$0")/../common.sh"
bin=$1
work=$(mktemp -d)
trap 'exec 3>&- 2> /dev/null; rm -rf "$work"' EXIT
case=setup
fail() { echo "FAIL $case: $*"; tail -20 "$work/out.txt" "$work/err.txt" 2>/dev/null; exit 1; }

mkdir "$work/pc" "$work/other"
printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n' > "$work/pc/CONFIG.SYS"
printf 'PATH C:\\DOS\r\n' > "$work/pc/AUTOEXEC.BAT"
for f in CONFIG.SYS AUTOEXEC.BAT BOOTDISK.SYS BOOTDISK.BAT; do
  printf 'REM the other C:'"'"'s own %s\r\n' "$f" > "$work/other/$f"
done
# What a C: holds, file by file.
contents() {
  if [ -d "$1" ]; then
    (cd "$1" && sha256sum $(ls))
  else
    for f in $(mdir -b -/ -i "$1" :: | sort); do echo "$f $(mtype -i "$1" "$f" | sha256sum)"; done
  fi
}

for kind in folder "disk image"; do
  case="C: a $kind"
  rm -rf "$work/c" "$work/c.img" "$work/moved" "$work/moved.img" "$work/a.img"
  if [ "$kind" = folder ]; then
    c="$work/c" moved="$work/moved"
    cp -r "$work/pc" "$c"
    cp -r "$work/other" "$work/other-c"
  else
    c="$work/c.img" moved="$work/moved.img"
    mkfs.fat -C "$c" 4096 > /dev/null
    mcopy -i "$c" "$work/pc/"* ::
    rm -f "$work/other-c"
    mkfs.fat -C "$work/other-c" 4096 > /dev/null
    mcopy -i "$work/other-c" "$work/other/"* ::
  fi
  before=$(contents "$c")
  other=$(contents "$work/other-c")
  start_run "$c" "$work/a.img"
  printf 'y\n' >&3
  wait_for "Insert new diskette"
  mv "$c" "$moved"
  mv "$work/other-c" "$c"
  end_run '\nn\n \n'
  [ "$status" = 0 ] || fail "status $status"
  [ "$(contents "$c")" = "$other" ] || fail "the C: put in its place changed"
  [ "$(contents "$moved")" = "$before" ] || fail "the C: of the run is not as it was"
  mtype -i "$work/a.img" ::CONFIG.SYS | grep -q 'FILES=40' || fail "the floppy's CONFIG.SYS"
  mtype -i "$work/a.img" ::AUTOEXEC.BAT | grep -q 'the other' && fail "the floppy has the other C:'s files"
  echo "ok: $case"
done
