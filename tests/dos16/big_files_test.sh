#!/usr/bin/env bash
# QBOOT.COM with working files of a few thousand lines, most of them
# repeats, in DOSBox with only part of its memory left to the program (a
# resident stand-in holds the rest): with enough of it the floppy gets the
# files the host build makes; with too little the run ends with the memory
# error before FORMAT, the floppy as it was.
#   big_files_test.sh HOST_QUILLBOOT QBOOT.COM
source "$(dirname "$0")/common.sh"
host=$1 com=$2
command -v dosbox > /dev/null || { echo "dosbox not installed" >&2; exit 77; }
command -v nasm > /dev/null || { echo "nasm not installed" >&2; exit 77; }

# A CD-ROM driver's folder on 2,000 more lines of CONFIG.SYS, each copied to
# the working file; 1,000 texts, each twice. AUTOEXEC.BAT alike.
machine() {
  mkdir -p "$1/CDROM" "$1/DOS"
  {
    printf 'DEVICEHIGH=C:\\CDROM\\ATAPI.SYS /D:MSCD001\r\n'
    for i in $(seq 1 2000); do printf 'DEVICE=C:\\CDROM\\PART%d.SYS /Q\r\n' $((i * 7 % 1000)); done
  } > "$1/CONFIG.SYS"
  {
    printf 'LH C:\\DOS\\MSCDEX.EXE /D:MSCD001 /M:10\r\n'
    for i in $(seq 1 2000); do printf 'SET A%d=X\r\n' $((i * 7 % 1000)); done
  } > "$1/AUTOEXEC.BAT"
}

# name | KB left free for the program | expected status
cases=(
  "enough memory|400|0"
  "too little memory|120|1"
)
printf 'Y\r\nY\r\n\r\n\r\n' > "$tmp/in.txt"
machine "$tmp/host-c"
used_floppy "$tmp/host-a.img"
host_rc=$(host_run "$host" "$tmp/host-c" "$tmp/host-a.img" "$tmp/in.txt" "$tmp/host-out.txt")
[ "$host_rc" = 0 ] || fail "host build's exit status $host_rc"
for f in CONFIG.SYS AUTOEXEC.BAT; do
  mcopy -n -i "$tmp/host-a.img" "::$f" "$tmp/host-$f" 2> /dev/null || fail "host build made no A:\\$f"
done
[ "$(tr -cd '\n' < "$tmp/host-CONFIG.SYS" | wc -c)" -gt 1000 ] || fail "host build's CONFIG.SYS is short"

n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name free want <<< "$row"
  n=$((n + 1))
  w=$tmp/$n
  mkdir -p "$w"
  machine "$w/dos-c"
  nasm -f bin "$here/format.asm" -o "$w/dos-c/DOS/FORMAT.COM"
  nasm -f bin "$here/sys.asm" -o "$w/dos-c/DOS/SYS.COM"
  nasm -f bin "$here/eat.asm" -o "$w/dos-c/DOS/EAT.COM"
  used_floppy "$w/dos-a.img"
  cp "$w/dos-a.img" "$w/before.img"
  if ! QB_DOS_BEFORE="C:\\DOS\\EAT.COM $free" "$here/dosbox_run.sh" "$w/dos" "$com" "$w/dos-c" "$w/dos-a.img" "$tmp/in.txt"; then
    fail "$name: DOSBox run"
    continue
  fi
  dos_rc=$(dos_status "$w/dos")
  [ "$dos_rc" = "$want" ] || fail "$name: exit status $dos_rc, not $want"
  if [ "$want" = 0 ]; then
    for f in CONFIG.SYS AUTOEXEC.BAT; do
      if ! mcopy -n -i "$w/dos-a.img" "::$f" "$w/dos-$f" 2> /dev/null; then
        fail "$name: QBOOT.COM made no A:\\$f"
      elif ! cmp "$tmp/host-$f" "$w/dos-$f"; then
        fail "$name: A:\\$f differs from the host build's"
      fi
    done
  else
    tr -d '\r' < "$w/dos/d/OUT.TXT" | grep -q "Memory Error! Aborting" || fail "$name: no memory error shown"
    # Known before FORMAT: the floppy is left as it was.
    grep -q "FORMAT ran with" "$w/dos/d/OUT.TXT" && fail "$name: FORMAT ran"
    cmp -s "$w/dos-a.img" "$w/before.img" || fail "$name: the floppy was written"
  fi
  no_working_files "$name" "$w/dos-c"
  echo "ok: $name"
done
exit $((failures > 0))
