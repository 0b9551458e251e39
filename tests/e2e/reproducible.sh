#!/usr/bin/env bash
# SOURCE_DATE_EPOCH: two runs on the same inputs at the same moment give
# the same bytes, on the floppy (two sizes, blank and used) and on a FAT16
# disk image as C:; the files carry that moment (UTC, whatever the time
# zone); another moment gives another volume serial number; a value that
# is not a number of seconds is refused before anything is written.
# Usage: reproducible.sh quillboot
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/common.sh"
count_failures

mkdir -p "$tmp/tree/DOS" "$tmp/tree/MOUSE"
printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nDEVICEHIGH=C:\\CDROM\\CDROM.SYS /D:MSCD001\r\nFILES=30\r\n' > "$tmp/tree/CONFIG.SYS"
printf '@ECHO OFF\r\nLH C:\\DOS\\MSCDEX.EXE /D:MSCD001\r\nC:\\MOUSE\\MOUSE.COM\r\nPATH C:\\DOS\r\n' > "$tmp/tree/AUTOEXEC.BAT"
printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\n' > "$tmp/tree/CONFIG.DOS"
printf 'SET BLASTER=A220 I5 D1 T6\r\n' > "$tmp/tree/AUTOEXEC.DOS"
for f in DOS/HIMEM.SYS DOS/MSCDEX.EXE MOUSE/MOUSE.COM; do printf 'driver %s\r\n' "$f" > "$tmp/tree/$f"; done
mkfs.fat -C -F 16 -n PCDISK "$tmp/fat16.img" 20480 > /dev/null
mcopy -s -i "$tmp/fat16.img" "$tmp/tree"/* ::

# run NAME C A [VAR=VALUE...]: one whole run; its output in $tmp/NAME.out.
run() {
  local name=$1 c=$2 a=$3 answers='y\n\nn\n '
  shift 3
  [ -s "$a" ] && [ -n "$(mdir -b -i "$a" :: 2> /dev/null)" ] && answers='y\ny\n\nn\n '
  printf "$answers" | env -u COMSPEC -u SOURCE_DATE_EPOCH "$@" QUILLBOOT_DRIVE_C="$c" QUILLBOOT_DRIVE_A="$a" \
    "$bin" > "$tmp/$name.out" 2>&1
}

# floppy: how drive A: starts each run ("blank" 1.44 MB, made by the run;
# "720K", a blank file of that size; "used", a 1.44 MB floppy with a file).
start_floppy() {
  rm -f "$1"
  case $2 in
    blank) ;;
    720K) truncate -s 720K "$1" ;;
    used) used_floppy "$1" ;;
  esac
}

serial() { od -An -tx1 -j39 -N4 "$1" | tr -d ' \n'; }

for c_kind in folder fat16; do
  for floppy in blank 720K used; do
    case="$c_kind C:, $floppy floppy" before=$failures
    for i in 1 2; do
      start_floppy "$tmp/a$i.img" "$floppy"
      rm -rf "$tmp/c$i"
      if [ "$c_kind" = folder ]; then
        cp -r "$tmp/tree" "$tmp/c$i"
      else
        cp "$tmp/fat16.img" "$tmp/c$i"
      fi
      # The second run in another time zone: the moment is UTC.
      tz=UTC; [ "$i" = 2 ] && tz=Pacific/Kiritimati
      status=0; run "$i" "$tmp/c$i" "$tmp/a$i.img" SOURCE_DATE_EPOCH=1700000000 TZ=$tz || status=$?
      [ "$status" = 0 ] || { fail "$case: run $i status $status"; tail -5 "$tmp/$i.out" >&2; continue 2; }
    done
    cmp -s "$tmp/a1.img" "$tmp/a2.img" || fail "$case: the floppies differ: $(cmp "$tmp/a1.img" "$tmp/a2.img" | head -1)"
    [ "$c_kind" = folder ] || cmp -s "$tmp/c1" "$tmp/c2" || fail "$case: the C: images differ"
    [ "$c_kind" = folder ] || fsck.fat -n "$tmp/c1" > /dev/null 2>&1 || fail "$case: fsck.fat on C:"
    fsck.fat -n "$tmp/a1.img" > /dev/null 2>&1 || fail "$case: fsck.fat on A:"
    # 1700000000 is 2023-11-14 22:13:20 UTC.
    listing=$(mdir -i "$tmp/a1.img" ::)
    for f in CONFIG AUTOEXEC; do
      grep -Eq "^$f .* 2023-11-14 +22:13" <<< "$listing" || fail "$case: $f not stamped at the moment: $listing"
    done
    grep -q "Volume Serial Number is $(serial "$tmp/a1.img" | sed -E 's/(..)(..)(..)(..)/\4\3-\2\1/' | tr a-f A-F)" \
      "$tmp/1.out" || fail "$case: FORMAT showed another serial than it wrote"
    [ "$failures" != "$before" ] || echo "ok: $case"
  done
done

# Another moment, another serial; without the variable the run still works.
start_floppy "$tmp/b.img" blank
run other "$tmp/c1" "$tmp/b.img" SOURCE_DATE_EPOCH=1700000001 || fail "another moment: status $?"
[ "$(serial "$tmp/b.img")" != "$(serial "$tmp/a1.img")" ] || fail "another moment gave the same serial"
start_floppy "$tmp/b.img" blank
run unset "$tmp/c1" "$tmp/b.img" || fail "no SOURCE_DATE_EPOCH: status $?"
# Before 1980 is as early as DOS stamps: 0 is a valid value.
start_floppy "$tmp/b.img" blank
run zero "$tmp/c1" "$tmp/b.img" SOURCE_DATE_EPOCH=0 || fail "SOURCE_DATE_EPOCH=0: status $?"
grep -Eq "^CONFIG .* 1980-01-01 +0:00" <<< "$(mdir -i "$tmp/b.img" ::)" || fail "0 is not 1980-01-01: $(mdir -i "$tmp/b.img" ::)"
echo "ok: other moments"

# Not a number: one line on standard error, status 2, nothing written.
used_floppy "$tmp/u.img"
before=$(sha256sum < "$tmp/u.img")
c_before=$(sha256sum < "$tmp/fat16.img")
for value in abc -5 +5 1.5 " 17" "17 " 0x10 $'17\n' $'\e[2J'; do
  status=0
  printf 'y\ny\n\nn\n' | env -u COMSPEC SOURCE_DATE_EPOCH="$value" QUILLBOOT_DRIVE_C="$tmp/fat16.img" \
    QUILLBOOT_DRIVE_A="$tmp/u.img" "$bin" > "$tmp/bad.out" 2> "$tmp/bad.err" || status=$?
  shown=$(printf '%s' "$value" | tr '\000-\037\177' '?')
  [ "$status" = 2 ] || fail "SOURCE_DATE_EPOCH='$shown': status $status"
  [ ! -s "$tmp/bad.out" ] || fail "SOURCE_DATE_EPOCH='$shown': printed $(head -c 200 "$tmp/bad.out")"
  [ "$(cat "$tmp/bad.err")" = "quillboot: SOURCE_DATE_EPOCH=$shown: not a number of seconds since 1970-01-01 UTC" ] ||
    fail "SOURCE_DATE_EPOCH='$shown': said $(cat "$tmp/bad.err")"
  [ "$(sha256sum < "$tmp/u.img")" = "$before" ] || fail "SOURCE_DATE_EPOCH='$shown': the floppy changed"
  [ "$(sha256sum < "$tmp/fat16.img")" = "$c_before" ] || fail "SOURCE_DATE_EPOCH='$shown': C: changed"
done
echo "ok: invalid values"

[ "$failures" = 0 ] || { echo "$failures failures" >&2; exit 1; }
