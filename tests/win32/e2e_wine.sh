#!/usr/bin/env bash
# quillboot.exe under Wine, the whole program on a table of machines and
# floppies: each run beside the Linux program's on a copy of the same
# inputs at the same SOURCE_DATE_EPOCH, and the two must agree on the
# status, the output and every byte of the floppy (and of drive C:). Then
# the set-up errors (texts and status 2, as on Linux), an image held by a
# second quillboot.exe, and a folder with a non-ASCII name as C:.
# Usage: e2e_wine.sh quillboot.exe [linux-quillboot]
# (WINEPREFIX and a running wineserver come from the suite, wine_server.sh.)
set -euo pipefail
exe=$1 linux=${2:-}
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/common.sh"
count_failures
export WINEDEBUG=-all SOURCE_DATE_EPOCH=1700000000
if [ -z "$linux" ] || [ ! -x "$linux" ]; then
  echo "FAIL: the Linux quillboot to compare with is missing (QB_LINUX_QUILLBOOT)" >&2
  exit 1
fi
cd "$tmp"

# The machines: the demo PC as a folder, as a FAT16 raw disk image and as
# a dynamic VHD.
cp -r "$here/../examples/demo-c" tree
mkfs.fat -C -F 16 -n PCDISK fat16.img 20480 > /dev/null
mcopy -s -i fat16.img tree/* ::
qemu-img convert -q -f raw -O vpc -o subformat=dynamic,force_size=on fat16.img dynamic.vhd
qemu-img create -q -f qcow2 pc.qcow2 64M

start_floppy() {  # file kind
  rm -f "$1"
  case $2 in
    missing) ;;
    1.44M) truncate -s 1440K "$1" ;;
    720K) truncate -s 720K "$1" ;;
    used) used_floppy "$1" ;;
  esac
}
make_c() {  # kind dest
  rm -rf "$2"
  case $1 in
    folder) cp -r tree "$2" ;;
    fat16) cp fat16.img "$2" ;;
    vhd) cp dynamic.vhd "$2" ;;
  esac
}

# side program C A answers args...: one run; status, output in side.out/.status.
side() {
  local side=$1 prog=$2 c=$3 a=$4 answers=$5
  shift 5
  local status=0
  if [ "$side" = win ]; then
    printf "$answers" | env -u COMSPEC QUILLBOOT_DRIVE_C="$c" QUILLBOOT_DRIVE_A="$a" wine "$prog" "$@" \
      > "$side.out" 2> "$side.err" || status=$?
  else
    printf "$answers" | env -u COMSPEC QUILLBOOT_DRIVE_C="$c" QUILLBOOT_DRIVE_A="$a" "$prog" "$@" \
      > "$side.out" 2> "$side.err" || status=$?
  fi
  echo "$status" > "$side.status"
}

# row c-kind floppy-kind answers-kind [args...]
row() {
  local c_kind=$1 floppy=$2 how=$3
  shift 3
  local case="C: $c_kind, A: $floppy, answers $how${*:+, $*}" answers='y\n\nn\n ' args=("$@")
  [ "$floppy" = used ] && answers='y\ny\n\nn\n '
  if [ "$how" = yes ]; then
    answers=''
    args+=(--yes)
  fi
  local ext=""; [ "$c_kind" = vhd ] && ext=.vhd; [ "$c_kind" = fat16 ] && ext=.img
  for s in lin win; do
    make_c "$c_kind" "c-$s$ext"
    start_floppy "a-$s.img" "$floppy"
  done
  side lin "$linux" "c-lin$ext" a-lin.img "$answers" "${args[@]}"
  side win "$exe" "c-win$ext" a-win.img "$answers" "${args[@]}"
  local before=$failures
  [ "$(cat lin.status)" = "$(cat win.status)" ] ||
    fail "$case: status $(cat win.status) under Wine, $(cat lin.status) on Linux: $(tail -3 win.err)"
  [ "$(cat win.status)" = 0 ] || fail "$case: status $(cat win.status): $(tail -3 win.out win.err)"
  # The same text but for the program's own name (shown in a message).
  sed "s/c-lin/c-win/g; s/a-lin/a-win/g; s|$linux|PROGRAM|g" lin.out > lin.txt
  sed 's|Z:\\.*quillboot\.exe|PROGRAM|g' win.out > win.txt
  cmp -s lin.txt win.txt || fail "$case: the output differs: $(diff lin.txt win.txt | head -5)"
  cmp -s a-lin.img a-win.img || fail "$case: the floppies differ: $(cmp a-lin.img a-win.img 2>&1 | head -3)"
  if [ "$c_kind" = folder ]; then
    diff -r c-lin c-win > /dev/null || fail "$case: drive C: differs afterwards"
  else
    cmp -s "c-lin$ext" "c-win$ext" || fail "$case: drive C: differs afterwards"
  fi
  fsck.fat -n a-win.img > /dev/null 2>&1 || fail "$case: fsck.fat finds the floppy damaged"
  [ "$failures" = "$before" ] && echo "ok: $case"
  return 0
}

row folder missing pipe
row folder 1.44M pipe
row folder used pipe
row folder 720K pipe
row folder missing pipe '-DC:\GAMES\KESTREL'
row fat16 missing pipe
row fat16 used pipe
row vhd missing pipe
row vhd 720K pipe
if "$linux" --help | grep -q -- '--yes'; then
  row folder missing yes
  row vhd used yes
else
  echo "pending: --yes (not in this tree yet)"
fi

# Set-up errors: the same text and status 2 as on Linux.
# setup_error case C A [extra env...]
setup_error() {
  local case=$1 c=$2 a=$3
  shift 3
  local lin_status=0 win_status=0
  env -u COMSPEC ${c:+QUILLBOOT_DRIVE_C="$c"} QUILLBOOT_DRIVE_A="$a" "$@" "$linux" < /dev/null > lin.out 2> lin.err ||
    lin_status=$?
  env -u COMSPEC ${c:+QUILLBOOT_DRIVE_C="$c"} QUILLBOOT_DRIVE_A="$a" "$@" wine "$exe" < /dev/null > win.out 2> win.err ||
    win_status=$?
  local before=$failures
  [ "$win_status" = 2 ] || fail "$case: status $win_status under Wine: $(cat win.err)"
  # The Linux text, or the one Windows alone gives ($want_text). (The C run
  # time's standard error ends a line with CR LF on Windows.)
  [ -z "${want_text:-}" ] || printf '%s\n' "$want_text" > lin.err
  tr -d '\r' < win.err | cmp -s lin.err - || fail "$case: '$(cat win.err)' under Wine, '$(cat lin.err)' expected"
  [ -s win.err ] || fail "$case: no message"
  [ ! -e "$a" ] || fail "$case: the floppy was made"
  [ "$failures" = "$before" ] && echo "ok: set-up error, $case: $(cat win.err)"
  return 0
}
rm -f a.img
setup_error "C: not set" "" a.img
setup_error "no such C:" no-such-folder a.img
# Linux serves a qcow2 through qemu-nbd; Windows refuses it with the advice.
want_text="quillboot: QUILLBOOT_DRIVE_C=pc.qcow2: disk image is in qcow2 format; convert it with: qemu-img convert -O raw pc.qcow2 pc.img" \
  setup_error "a qcow2 as C:" pc.qcow2 a.img
setup_error "bad SOURCE_DATE_EPOCH" tree a.img SOURCE_DATE_EPOCH=soon

# An image held by a running quillboot.exe: a second one is refused.
make_c fat16 held.img
rm -f a.img a2.img
mkfifo keys
QUILLBOOT_DRIVE_C=held.img QUILLBOOT_DRIVE_A=a.img wine "$exe" < keys > first.out 2>&1 &
first=$!
exec 3> keys  # the first run waits at its first question while this is open
for _ in $(seq 300); do grep -q "(Y/N)" first.out 2>/dev/null && break; sleep 0.1; done
status=0
QUILLBOOT_DRIVE_C=held.img QUILLBOOT_DRIVE_A=a2.img wine "$exe" < /dev/null > second.out 2> second.err || status=$?
[ "$status" = 2 ] || fail "held image: the second run's status is $status"
grep -q "^quillboot: QUILLBOOT_DRIVE_C=held.img: in use by another program" second.err ||
  fail "held image: message '$(cat second.err)'"
[ ! -e a2.img ] || fail "held image: the second run made its floppy"
exec 3>&-  # the first run's input ends: it answers no and ends
wait "$first" || true
[ "$status" = 2 ] && echo "ok: an image held by a second quillboot.exe: $(cat second.err)"

# A folder with a non-ASCII name as C: (and an accented floppy name).
name="J$(printf '\xc3\xb6')rg's Retro PC"
rm -rf "$name" "lin-$name"
cp -r tree "$name"
cp -r tree "lin-$name"
rm -f "fl$(printf '\xc3\xbc')ppy.img" lin.img
status=0
printf 'y\n\nn\n ' | env -u COMSPEC QUILLBOOT_DRIVE_C="$name" QUILLBOOT_DRIVE_A="fl$(printf '\xc3\xbc')ppy.img" wine "$exe" \
  > win.out 2>&1 || status=$?
printf 'y\n\nn\n ' | env -u COMSPEC QUILLBOOT_DRIVE_C="lin-$name" QUILLBOOT_DRIVE_A=lin.img "$linux" > lin.out 2>&1 || true
[ "$status" = 0 ] || fail "non-ASCII C:: status $status: $(tail -3 win.out)"
cmp -s lin.img "fl$(printf '\xc3\xbc')ppy.img" || fail "non-ASCII C:: the floppy differs from the Linux program's"
[ "$status" = 0 ] && echo "ok: C: is the folder '$name'"

[ "$failures" = 0 ] || { echo "$failures failed" >&2; exit 1; }
