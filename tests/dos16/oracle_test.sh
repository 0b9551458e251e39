#!/usr/bin/env bash
# QBOOT.COM in DOSBox against the host build on the same machines: the
# exit status and the whole drive C: afterwards (the working files left
# when the user answers no at the drive A: question) must be the same.
#   oracle_test.sh HOST_QUILLBOOT QBOOT.COM
source "$(dirname "$0")/common.sh"
host=$1 com=$2
command -v dosbox > /dev/null || { echo "dosbox not installed" >&2; exit 77; }

# name | machine | answers | arguments | working files left on C:
cases=(
  "demo, no at drive A:|../../examples/demo-c|Y\r\nN\r\n||yes"
  "demo with -D, no at drive A:|../../examples/demo-c|y\r\nn\r\n|-dC:\\GAMES\\KESTREL|yes"
  "Windows 95 second pass|machines/win95|Y\r\nN\r\n||yes"
  "lower-case names, long and LF-only lines, Ctrl-Z|machines/texty|Y\r\nN\r\n|-DD:\\ULTRA|yes"
  "no configuration files|machines/bare|Y\r\nN\r\n||yes"
  "programs on the PATH, drivers without a path, both passes|machines/onpath|Y\r\nN\r\n||yes"
  "no at the first question|machines/texty|N\r\n||no"
  "input ends at the first question|machines/texty|||no"
  "input ends at the drive A: question|machines/win95|Y\r\n||yes"
)

n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name machine answers args left <<< "$row"
  n=$((n + 1))
  w=$tmp/$n
  mkdir -p "$w"
  cp -r "$here/$machine" "$w/host-c"
  cp -r "$here/$machine" "$w/dos-c"
  used_floppy "$w/host-a.img"
  used_floppy "$w/dos-a.img"
  cp "$w/host-a.img" "$w/host-a.orig"
  cp "$w/dos-a.img" "$w/dos-a.orig"
  printf "$answers" > "$w/in.txt"
  host_rc=$(host_run "$host" "$w/host-c" "$w/host-a.img" "$w/in.txt" "$w/host-out.txt" $args)
  if ! "$here/dosbox_run.sh" "$w/dos" "$com" "$w/dos-c" "$w/dos-a.img" "$w/in.txt" $args; then
    fail "$name: DOSBox run"
    continue
  fi
  dos_rc=$(dos_status "$w/dos")
  [ "$host_rc" = "$dos_rc" ] || fail "$name: exit status $dos_rc, host build $host_rc"
  if ! diff -r "$w/host-c" "$w/dos-c" > "$w/diff.txt"; then
    fail "$name: drive C: differs from the host build's"
    cat "$w/diff.txt" >&2
  fi
  for f in BOOTDISK.SYS BOOTDISK.BAT; do
    if [ "$left" = yes ] && [ ! -e "$w/dos-c/$f" ]; then fail "$name: no C:\\$f"; fi
    if [ "$left" = no ] && [ -e "$w/dos-c/$f" ]; then fail "$name: C:\\$f left"; fi
  done
  # The floppy was not touched.
  cmp -s "$w/host-a.img" "$w/host-a.orig" || fail "$name: host build changed the floppy"
  cmp -s "$w/dos-a.img" "$w/dos-a.orig" || fail "$name: QBOOT.COM changed the floppy"
  echo "ok: $name (exit status $dos_rc)"
done
exit $((failures > 0))
