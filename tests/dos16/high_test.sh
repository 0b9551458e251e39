#!/usr/bin/env bash
# QBOOT.COM -H in DOSBox against the host build's --high on the same
# machines: the same exit status and the same drive C: afterwards (the
# working files left when the user answers no at the drive A: question),
# which start with the machine's memory managers.
#   high_test.sh HOST_QUILLBOOT QBOOT.COM
source "$(dirname "$0")/common.sh"
host=$1 com=$2
command -v dosbox > /dev/null || { echo "dosbox not installed" >&2; exit 77; }

# name | machine | host arguments | DOS arguments | first line of C:\BOOTDISK.SYS
cases=(
  "FreeDOS PC, SHSUCDX and LH|machines/freedos|--high|-h|DEVICE=C:\\FDOS\\HIMEMX.EXE"
  "FreeDOS PC, option after -D|machines/freedos|-DC:\\GAMES --high|-DC:\\GAMES -H|DEVICE=C:\\FDOS\\HIMEMX.EXE"
  "MS-DOS PC with MSCDEX|../../examples/demo-c|--high|-H|DEVICE=C:\\DOS\\HIMEM.SYS"
  "Windows 95 second pass|machines/win95|--high|-H|DEVICE=C:\\WINDOWS\\HIMEM.SYS"
  "no memory manager|machines/plain|--high|-H|"
)

n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name machine host_args dos_args first <<< "$row"
  n=$((n + 1))
  w=$tmp/$n
  mkdir -p "$w"
  cp -r "$here/$machine" "$w/host-c"
  cp -r "$here/$machine" "$w/dos-c"
  used_floppy "$w/host-a.img"
  used_floppy "$w/dos-a.img"
  printf 'Y\r\nN\r\n' > "$w/in.txt"
  # shellcheck disable=SC2086  # the arguments are words
  host_rc=$(host_run "$host" "$w/host-c" "$w/host-a.img" "$w/in.txt" "$w/host-out.txt" $host_args)
  # shellcheck disable=SC2086
  if ! "$here/dosbox_run.sh" "$w/dos" "$com" "$w/dos-c" "$w/dos-a.img" "$w/in.txt" $dos_args; then
    fail "$name: DOSBox run"
    continue
  fi
  dos_rc=$(dos_status "$w/dos")
  [ "$host_rc" = "$dos_rc" ] || fail "$name: exit status $dos_rc, host build $host_rc"
  if ! diff -r "$w/host-c" "$w/dos-c" > "$w/diff.txt"; then
    fail "$name: drive C: differs from the host build's"
    cat "$w/diff.txt" >&2
  fi
  got=$(head -n 1 "$w/dos-c/BOOTDISK.SYS" 2> /dev/null | tr -d '\r')
  if [ -n "$first" ]; then
    [ "$got" = "$first" ] || fail "$name: C:\\BOOTDISK.SYS starts with '$got', not '$first'"
  else
    # No manager: the same working files as without the option.
    cp -r "$here/$machine" "$w/plain-c"
    cp "$w/host-a.img" "$w/plain-a.img"
    host_run "$host" "$w/plain-c" "$w/plain-a.img" "$w/in.txt" "$w/plain-out.txt" > /dev/null
    diff -r "$w/plain-c" "$w/dos-c" > "$w/diff.txt" || fail "$name: -H changed the working files"
  fi
  echo "ok: $name (exit status $dos_rc)"
done
exit $((failures > 0))
