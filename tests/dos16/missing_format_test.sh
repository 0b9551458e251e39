#!/usr/bin/env bash
# QBOOT.COM with FORMAT (or SYS) missing from the search path: it says it
# could not run the format program and ends with status 1, the floppy just
# as it was and no working files left on C:. A floppy that already holds a
# CONFIG.SYS and an AUTOEXEC.BAT is never called ready.
#   missing_format_test.sh QBOOT.COM
source "$(dirname "$0")/common.sh"
com=$1
command -v dosbox > /dev/null || { echo "dosbox not installed" >&2; exit 77; }

# name | programs on C:\DOS
cases=(
  "FORMAT missing|SYS"
  "SYS missing|FORMAT"
)
n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name present <<< "$row"
  n=$((n + 1))
  w=$tmp/$n
  before_failures=$failures
  mkdir -p "$w"
  cp -r "$here/machines/texty" "$w/c"
  mkdir -p "$w/c/DOS"
  for p in $present; do nasm -f bin "$here/$(tr 'A-Z' 'a-z' <<< "$p").asm" -o "$w/c/DOS/$p.COM"; done
  used_floppy "$w/a.img"
  printf 'OLD\r\n' > "$w/old.txt"
  mcopy -i "$w/a.img" "$w/old.txt" ::CONFIG.SYS
  mcopy -i "$w/a.img" "$w/old.txt" ::AUTOEXEC.BAT
  cp "$w/a.img" "$w/before.img"
  printf 'Y\r\nY\r\n\r\n\r\n' > "$w/in.txt"
  if ! "$here/dosbox_run.sh" "$w/dos" "$com" "$w/c" "$w/a.img" "$w/in.txt"; then
    fail "$name: DOSBox run"
    continue
  fi
  rc=$(dos_status "$w/dos")
  [ "$rc" = 1 ] || fail "$name: exit status $rc"
  grep -q "was unable to run the format program" "$w/dos/d/OUT.TXT" || fail "$name: no message that FORMAT could not run"
  grep -q "ready to be used as a boot disk" "$w/dos/d/OUT.TXT" && fail "$name: called ready"
  grep -q "FORMAT ran with" "$w/dos/d/OUT.TXT" && fail "$name: FORMAT ran"
  cmp -s "$w/a.img" "$w/before.img" || fail "$name: the floppy was written"
  no_working_files "$name" "$w/c"
  [ "$failures" = "$before_failures" ] && echo "ok: $name"
done
exit $((failures > 0))
