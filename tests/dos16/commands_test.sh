#!/usr/bin/env bash
# QBOOT.COM only calls a floppy ready when FORMAT and SYS did their work:
# too little memory to load FORMAT, a FORMAT or SYS that fails, a FORMAT
# that says it ran but leaves the floppy as it was, and COMSPEC that names
# no interpreter all end with status 1 and no boot disk; a PATH longer than
# 255 characters still finds FORMAT, first or last. C:'s files are as they
# were after every run.
#   commands_test.sh HOST_QUILLBOOT QBOOT.COM
source "$(dirname "$0")/common.sh"
host=$1 com=$2
command -v dosbox > /dev/null || { echo "dosbox not installed" >&2; exit 77; }
command -v nasm > /dev/null || { echo "nasm not installed" >&2; exit 77; }

# A PATH of about 300 characters: folders that are not there, and C:\DOS
# first or last. Set in pieces (a DOS command line holds 127 characters);
# ^ parts the commands.
junk_path=$(for i in $(seq -w 1 16); do printf '^SET PATH=%%PATH%%;C:\\NOWHERE\\FOLDER%s' "$i"; done)
long_first="PATH C:\\DOS$junk_path"
long_last="PATH C:\\NOWHERE$junk_path^SET PATH=%PATH%;C:\\DOS"

# name | FORMAT | SYS | commands before | status | floppy afterwards | text
# FORMAT and SYS: ok (does its work), fail (exit code 1), keep (exit code
# 0, floppy untouched), big (does its work, 24 KB); floppy: same (byte for
# byte as before), made (the host build's files on it), none (no
# CONFIG.SYS or AUTOEXEC.BAT).
cases=(
  "too little memory to load FORMAT|big|ok|D:\\EAT.COM 72|1|same|FORMAT could not be started"
  "FORMAT fails|fail|ok||1|same|FORMAT ended with exit code 1"
  "SYS fails|ok|fail||1|none|SYS ended with exit code 1"
  "FORMAT leaves the floppy as it was|keep|ok||1|same|FORMAT did not leave an empty disk"
  "300-character PATH, FORMAT's folder first|ok|ok|$long_first|0|made|ready to be used as a boot disk"
  "300-character PATH, FORMAT's folder last|ok|ok|$long_last|0|made|ready to be used as a boot disk"
  "COMSPEC missing|ok|ok|SET COMSPEC=|1|same|unable to start the command interpreter"
  "COMSPEC a folder|ok|ok|SET COMSPEC=C:\\DOS|1|same|unable to start the command interpreter C:\\DOS."
)

printf 'Y\r\nY\r\n\r\n\r\n' > "$tmp/in.txt"
cp -r "$here/machines/texty" "$tmp/host-c"
used_floppy "$tmp/host-a.img"
host_rc=$(host_run "$host" "$tmp/host-c" "$tmp/host-a.img" "$tmp/in.txt" "$tmp/host-out.txt")
[ "$host_rc" = 0 ] || fail "host build's exit status $host_rc"
for f in CONFIG.SYS AUTOEXEC.BAT; do
  mcopy -n -i "$tmp/host-a.img" "::$f" "$tmp/host-$f" 2> /dev/null || fail "host build made no A:\\$f"
done

build() {  # build KIND OUT
  case $1 in
    ok) nasm -f bin "$here/format.asm" -o "$2" ;;
    big) nasm -f bin -DPAD=24000 "$here/format.asm" -o "$2" ;;
    keep) nasm -f bin -DKEEP_FILES "$here/format.asm" -o "$2" ;;
    fail) nasm -f bin "$here/fail.asm" -o "$2" ;;
  esac
}

# Every file of a folder with its checksum.
files_of() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum); }

n=0
for row in "${cases[@]}"; do
  IFS='|' read -r name format sys before want floppy text <<< "$row"
  n=$((n + 1))
  w=$tmp/$n
  before_failures=$failures
  mkdir -p "$w/dos/d"
  cp -r "$here/machines/texty" "$w/c"
  mkdir -p "$w/c/DOS"
  build "$format" "$w/c/DOS/FORMAT.COM"
  if [ "$sys" = ok ]; then nasm -f bin "$here/sys.asm" -o "$w/c/DOS/SYS.COM"; else build "$sys" "$w/c/DOS/SYS.COM"; fi
  nasm -f bin "$here/eat.asm" -o "$w/dos/d/EAT.COM"
  files_of "$w/c" > "$w/c-before.txt"
  used_floppy "$w/a.img"
  cp "$w/a.img" "$w/a-before.img"
  if ! QB_DOS_BEFORE="${before//^/$'\n'}" "$here/dosbox_run.sh" "$w/dos" "$com" "$w/c" "$w/a.img" "$tmp/in.txt"; then
    fail "$name: DOSBox run"
    continue
  fi
  out=$(tr -d '\r' < "$w/dos/d/OUT.TXT")
  rc=$(dos_status "$w/dos")
  [ "$rc" = "$want" ] || fail "$name: exit status $rc, not $want"
  grep -qF -- "$text" <<< "$out" || fail "$name: no \"$text\" shown"
  if [ "$want" != 0 ]; then
    grep -q "ready to be used as a boot disk" <<< "$out" && fail "$name: called ready"
    grep -q "was unable to properly make a boot disk\|unable to start the command interpreter" <<< "$out" ||
      fail "$name: no failure screen"
  fi
  case $floppy in
    same) cmp -s "$w/a.img" "$w/a-before.img" || fail "$name: the floppy was written" ;;
    none)
      for f in CONFIG.SYS AUTOEXEC.BAT; do
        ! mcopy -n -i "$w/a.img" "::$f" "$w/dos-$f" 2> /dev/null || fail "$name: A:\\$f copied"
      done
      ;;
    made)
      for f in CONFIG.SYS AUTOEXEC.BAT; do
        if ! mcopy -n -i "$w/a.img" "::$f" "$w/dos-$f" 2> /dev/null; then
          fail "$name: QBOOT.COM made no A:\\$f"
        elif ! cmp -s "$tmp/host-$f" "$w/dos-$f"; then
          fail "$name: A:\\$f differs from the host build's"
        fi
      done
      ;;
  esac
  fsck.fat -n "$w/a.img" > "$w/fsck.txt" 2>&1 || fail "$name: fsck.fat finds faults on the floppy"
  files_of "$w/c" > "$w/c-after.txt"
  cmp -s "$w/c-before.txt" "$w/c-after.txt" || {
    fail "$name: C:'s files changed"
    diff "$w/c-before.txt" "$w/c-after.txt" >&2 || true
  }
  if [ "$failures" = "$before_failures" ]; then echo "ok: $name"; else sed 's/^/  | /' <<< "$out" >&2; fi
done
exit $((failures > 0))
