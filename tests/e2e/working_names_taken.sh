#!/usr/bin/env bash
# A user's own C:\BOOTDISK.SYS or C:\BOOTDISK.BAT (and more of the working
# files' series) is never written or deleted: the run takes the next free
# name of the series and leaves C: as it found it, on a folder and on a
# disk image. With every name of a series taken the run ends with entry 24
# or 25, C: unchanged.
set -euo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
case=setup
fail() { echo "FAIL $case: $*"; tail -20 "$work/out.txt" 2>/dev/null; exit 1; }

printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n' > "$work/CONFIG.SYS"
printf 'PATH C:\\DOS\r\n' > "$work/AUTOEXEC.BAT"
series() {  # ext count: the first count names of the series, on one line
  local ext=$1 n=$2 i
  printf 'BOOTDISK.%s' "$ext"
  for ((i = 0; i < n - 1; i++)); do printf ' BOOTDSK%d.%s' "$i" "$ext"; done
}
# label | names the user has | status | text that must be shown
rows=(
  "BOOTDISK.SYS|$(series SYS 1)|0|Press any key to exit"
  "BOOTDISK.BAT|$(series BAT 1)|0|Press any key to exit"
  "both, and the first four of each series|$(series SYS 4) $(series BAT 4)|0|Press any key to exit"
  "every .SYS name|$(series SYS 11)|1|Couldn't open BOOTDSK.SYS"
  "every .BAT name|$(series BAT 11)|1|Couldn't open BOOTDSK.BAT"
)
for kind in folder image; do
  for row in "${rows[@]}"; do
    IFS='|' read -r label names want_status want_text <<< "$row"
    case="$kind: $label"
    rm -rf "$work/c" "$work/c.img" "$work/a.img"
    mkdir "$work/c"
    cp "$work/CONFIG.SYS" "$work/AUTOEXEC.BAT" "$work/c/"
    for n in $names; do printf 'the user'"'"'s own %s\r\n' "$n" > "$work/c/$n"; done
    if [ "$kind" = folder ]; then
      c="$work/c"
      before=$(cd "$work/c" && sha256sum $(ls))
    else
      c="$work/c.img"
      mkfs.fat -C "$work/c.img" 4096 > /dev/null
      mcopy -i "$c" "$work/c/"* ::
      before=$(for f in $(mdir -b -/ -i "$c" :: | sort); do echo "$f $(mtype -i "$c" "$f" | sha256sum)"; done)
    fi
    status=0
    printf 'y\n\nn\n \n' | env -u COMSPEC QUILLBOOT_DRIVE_C="$c" QUILLBOOT_DRIVE_A="$work/a.img" "$bin" \
      > "$work/out.txt" 2>&1 || status=$?
    [ "$status" = "$want_status" ] || fail "status $status"
    grep -q "$want_text" "$work/out.txt" || fail "no '$want_text'"
    if [ "$kind" = folder ]; then
      after=$(cd "$work/c" && sha256sum $(ls))
    else
      after=$(for f in $(mdir -b -/ -i "$c" :: | sort); do echo "$f $(mtype -i "$c" "$f" | sha256sum)"; done)
      fsck.fat -n "$c" > /dev/null || fail "fsck.fat"
    fi
    [ "$after" = "$before" ] || fail "C: changed:$(diff <(echo "$before") <(echo "$after"))"
    if [ "$want_status" = 0 ]; then
      mtype -i "$work/a.img" ::CONFIG.SYS | grep -q 'FILES=40' || fail "the floppy's CONFIG.SYS"
      mtype -i "$work/a.img" ::AUTOEXEC.BAT | grep -q 'PATH C:\\DOS' || fail "the floppy's AUTOEXEC.BAT"
    fi
    echo "ok: $case"
  done
done
