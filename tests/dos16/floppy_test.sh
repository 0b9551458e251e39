#!/usr/bin/env bash
# A whole run of QBOOT.COM in DOSBox with a floppy image as A: and stand-in
# FORMAT and SYS programs on C:'s search path: the floppy's CONFIG.SYS and
# AUTOEXEC.BAT (read back with mtools) must be those the host build makes
# on the same machine.
#   floppy_test.sh HOST_QUILLBOOT QBOOT.COM
source "$(dirname "$0")/common.sh"
host=$1 com=$2
command -v dosbox > /dev/null || { echo "dosbox not installed" >&2; exit 77; }

# name | machine | answers | arguments | the host build's answers, when
# others: its FORMAT waits for ENTER and does nothing when input has ended.
cases=(
  "demo|../../examples/demo-c|Y\r\nY\r\n\r\n\r\n||"
  "Windows 95 with -D|machines/win95|Y\r\nY\r\n\r\n\r\n|-DC:\\GAMES|"
  "texty, input ends after the questions|machines/texty|y\r\ny\r\n||y\r\ny\r\n\r\nn\r\n"
)

n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name machine answers args host_answers <<< "$row"
  n=$((n + 1))
  w=$tmp/$n
  mkdir -p "$w"
  cp -r "$here/$machine" "$w/host-c"
  cp -r "$here/$machine" "$w/dos-c"
  mkdir -p "$w/dos-c/DOS"
  nasm -f bin "$here/format.asm" -o "$w/dos-c/DOS/FORMAT.COM"
  nasm -f bin "$here/sys.asm" -o "$w/dos-c/DOS/SYS.COM"
  used_floppy "$w/host-a.img"
  used_floppy "$w/dos-a.img"
  printf "$answers" > "$w/in.txt"
  printf "${host_answers:-$answers}" > "$w/host-in.txt"
  host_rc=$(host_run "$host" "$w/host-c" "$w/host-a.img" "$w/host-in.txt" "$w/host-out.txt" $args)
  if ! "$here/dosbox_run.sh" "$w/dos" "$com" "$w/dos-c" "$w/dos-a.img" "$w/in.txt" $args; then
    fail "$name: DOSBox run"
    continue
  fi
  dos_rc=$(dos_status "$w/dos")
  [ "$dos_rc" = 0 ] || fail "$name: exit status $dos_rc"
  [ "$host_rc" = 0 ] || fail "$name: host build's exit status $host_rc"
  grep -q "FORMAT ran with: *A: /B /V:QUILLBOOT" "$w/dos/d/OUT.TXT" || fail "$name: FORMAT not run as expected"
  [ "$(mtype -i "$w/dos-a.img" ::SYS.RAN 2>/dev/null | tr -d '\r')" = " c: a:" ] ||
    [ "$(mtype -i "$w/dos-a.img" ::SYS.RAN 2>/dev/null | tr -d '\r')" = "c: a:" ] || fail "$name: SYS not run with c: a:"
  for f in CONFIG.SYS AUTOEXEC.BAT; do
    mcopy -n -i "$w/host-a.img" "::$f" "$w/host-$f" 2> /dev/null || fail "$name: host build made no A:\\$f"
    mcopy -n -i "$w/dos-a.img" "::$f" "$w/dos-$f" 2> /dev/null || fail "$name: QBOOT.COM made no A:\\$f"
    if [ -f "$w/host-$f" ] && [ -f "$w/dos-$f" ] && ! cmp "$w/host-$f" "$w/dos-$f"; then
      fail "$name: A:\\$f differs from the host build's"
      diff "$w/host-$f" "$w/dos-$f" >&2 || true
    fi
  done
  # The working files are gone from C: after the copy.
  no_working_files "$name" "$w/dos-c"
  echo "ok: $name"
done
exit $((failures > 0))
