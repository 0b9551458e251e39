#!/usr/bin/env bash
# The floppy may never be drive C: by any road: the same file under another
# name, a loop device over C:'s image or over a file in C:'s folder, a loop
# device over that loop device, C: as a loop device and A: its image, a
# partition and its whole disk, a mapped device. Each is refused at set-up
# (one line on standard error, status 2) with C: byte for byte as it was.
# Nor by a name changed after set-up: the floppy's name made a link to a
# file of C: while the run waits at the diskette prompt.
# Roads this machine cannot build (no loop devices, no partitions on them,
# no device mapper) are skipped with a line that says so.
set -euo pipefail
. "$(dirname "$0")/../common.sh"
bin=$1
work=$(mktemp -d)
loops=()
maps=()
cleanup() {
  for m in "${maps[@]}"; do dmsetup remove "$m" 2>/dev/null || true; done
  for ((i = ${#loops[@]} - 1; i >= 0; i--)); do losetup -d "${loops[i]}" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export MTOOLS_SKIP_CHECK=1
case=setup
fail() { echo "FAIL $case: $*"; cat "$work/err.txt" "$work/out.txt" 2>/dev/null | tail -20; exit 1; }
loop() { local l; l=$(losetup "$@" -f --show) || return 1; loops+=("$l"); echo "$l"; }

# C:'s image: an MBR, a FAT16 partition with the user's files.
printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\n' > "$work/CONFIG.SYS"
printf 'PATH C:\\DOS\r\n' > "$work/AUTOEXEC.BAT"
truncate -s 24M "$work/pc.img"
printf 'label: dos\nstart=2048, size=40960, type=6, bootable\n' | sfdisk -q "$work/pc.img"
mkfs.fat -F 16 --offset 2048 "$work/pc.img" 20480 > /dev/null 2>&1
mcopy -i "$work/pc.img@@1M" "$work/CONFIG.SYS" "$work/AUTOEXEC.BAT" ::
sum=$(sha256sum < "$work/pc.img")
mkdir "$work/c"
cp "$work/CONFIG.SYS" "$work/AUTOEXEC.BAT" "$work/c/"
mkfs.fat -C "$work/c/inside.img" 1440 > /dev/null
folder_sum() { (cd "$work/c" && find . -type f -print0 | sort -z | xargs -0 sha256sum); }
fsum=$(folder_sum)
mkfs.fat -C "$work/other.img" 1440 > /dev/null

# road | drive C: | drive A: | the problem after "QUILLBOOT_DRIVE_A=<A>: " ("" = accepted)
rows=()
add() { rows+=("$1|$2|$3|$4"); }
ln "$work/pc.img" "$work/hard-link.img"
add "a hard link to C:'s image" "$work/pc.img" "$work/hard-link.img" "the floppy would be drive C:"
if l0=$(loop "$work/pc.img" 2>/dev/null); then
  add "a loop device over C:'s image" "$work/pc.img" "$l0" "the floppy would be drive C:"
  add "C: a loop device, A: its image" "$l0" "$work/pc.img" "the floppy would be drive C:"
  if l1=$(loop "$l0" 2>/dev/null); then
    add "a loop device over a loop device over C:'s image" "$work/pc.img" "$l1" "the floppy would be drive C:"
  else
    echo "skipped: a loop device over a loop device (losetup refused it here)"
  fi
  l2=$(loop "$work/c/inside.img")
  add "a loop device over a file in C:'s folder" "$work/c" "$l2" "the floppy would be a file of drive C:"
  l3=$(loop "$work/other.img")
  add "a loop device over another image (accepted)" "$work/pc.img" "$l3" ""
  lp=$(loop -P "$work/pc.img" 2>/dev/null || true)
  if [ -n "$lp" ] && [ -b "${lp}p1" ]; then
    add "a partition of C:'s disk" "$lp" "${lp}p1" "the floppy would be drive C:"
    add "the whole disk of C:'s partition" "${lp}p1" "$lp" "the floppy would be drive C:"
  else
    echo "skipped: a partition and its disk (loop devices here show no partitions)"
  fi
  if dmsetup create "qb-roads-$$" --table "0 8192 linear $l0 2048" > /dev/null 2>&1; then
    maps+=("qb-roads-$$")
    add "a mapped device over C:'s image" "$work/pc.img" "/dev/mapper/qb-roads-$$" "the floppy would be drive C:"
  else
    echo "skipped: a mapped device (no device mapper here)"
  fi
else
  echo "skipped: every loop-device road (no loop devices here: losetup -f failed)"
fi

for row in "${rows[@]}"; do
  IFS='|' read -r case c a want <<< "$row"
  status=0
  printf 'n\n' | env -u COMSPEC QUILLBOOT_DRIVE_C="$c" QUILLBOOT_DRIVE_A="$a" "$bin" > "$work/out.txt" 2> "$work/err.txt" ||
    status=$?
  if [ -n "$want" ]; then
    [ "$status" = 2 ] || fail "status $status"
    expected="quillboot: QUILLBOOT_DRIVE_A=$a: $want (QUILLBOOT_DRIVE_C=$c)"
    [ "$(cat "$work/err.txt")" = "$expected" ] || fail "message: $(cat "$work/err.txt")"
    [ ! -s "$work/out.txt" ] || fail "something was shown before it stopped"
  else
    [ "$status" = 1 ] || fail "status $status (the answer was no)"
    [ ! -s "$work/err.txt" ] || fail "refused: $(cat "$work/err.txt")"
  fi
  [ "$(sha256sum < "$work/pc.img")" = "$sum" ] || fail "C:'s image changed"
  [ "$(folder_sum)" = "$fsum" ] || fail "C:'s folder changed"
  echo "ok: $case"
done

# The floppy checked and held at set-up is the one written: its name made a
# link to a floppy-sized file of C: (the held file moved aside) while the
# run waits at the diskette prompt.
case="the floppy's name made a link to a file of C: after set-up"
start_run "$work/c" "$work/new.img"
printf 'y\n' >&3
wait_for "Insert new diskette"
mv "$work/new.img" "$work/held.img"
ln -s "$work/c/inside.img" "$work/new.img"
end_run '\nn\n \n'
[ "$status" = 0 ] || fail "status $status"
[ "$(folder_sum)" = "$fsum" ] || fail "C:'s folder changed"
[ -L "$work/new.img" ] || fail "the link put in the floppy's place is gone"
mtype -i "$work/held.img" ::CONFIG.SYS | grep -q FILES=40 || fail "the held floppy has no CONFIG.SYS"
echo "ok: $case"

# A floppy image the set-up made is removed at the end while still empty,
# but only while its name leads to it.
case="an empty floppy made at set-up whose name leads elsewhere at the end"
start_run "$work/c" "$work/made.img"
wait_for ""
[ -f "$work/made.img" ] && [ ! -s "$work/made.img" ] || fail "no empty floppy image made at set-up"
mv "$work/made.img" "$work/made-aside.img"
ln -s "$work/other.img" "$work/made.img"
end_run 'n\n'
[ "$status" = 1 ] || fail "status $status (the answer was no)"
[ -L "$work/made.img" ] || fail "the link put in the floppy's place was removed"
echo "ok: $case"

# Where /proc is not there (hidden here in a mount namespace of its own),
# links are resolved folder by folder.
case="a floppy through a link to C:'s folder, with no /proc"
# run_without_proc C A: a run on drives C: and A: answered no, its status
# left in $status.
run_without_proc() {
  status=0
  printf 'n\n' | unshare -m sh -c 'mount -t tmpfs none /proc && exec env -u COMSPEC QUILLBOOT_DRIVE_C="$1" QUILLBOOT_DRIVE_A="$2" "$3"' \
    sh "$1" "$2" "$bin" > "$work/out.txt" 2> "$work/err.txt" || status=$?
}
if unshare -m true 2> /dev/null; then
  ln -s "$work/c" "$work/c-link"
  run_without_proc "$work/c" "$work/c-link/inside.img"
  [ "$status" = 2 ] || fail "status $status"
  expected="quillboot: QUILLBOOT_DRIVE_A=$work/c-link/inside.img: the floppy would be a file inside drive C: (QUILLBOOT_DRIVE_C=$work/c)"
  # (A sanitizer's run adds a warning of its own without /proc.)
  grep -qxF "$expected" "$work/err.txt" || fail "message: $(cat "$work/err.txt")"
  [ "$(folder_sum)" = "$fsum" ] || fail "C:'s folder changed"
  echo "ok: $case"
  # And a floppy through a link that leads elsewhere is taken: both drives
  # were resolved (one that cannot be would be refused).
  case="a floppy through a link to another folder, with no /proc"
  ln -s "$work" "$work/work-link"
  run_without_proc "$work/c" "$work/work-link/other.img"
  [ "$status" = 1 ] || fail "status $status (the answer was no): $(cat "$work/err.txt")"
  grep -q "^quillboot:" "$work/err.txt" && fail "refused: $(cat "$work/err.txt")"
  echo "ok: $case"
else
  echo "skipped: $case (no mount namespace here)"
fi
