# Shared by the install and package tests: a temporary folder, failures,
# and a whole run of an installed quillboot on a copy of the demo machine.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
count_failures

# demo_run BIN DEMO_DIR WORK: runs BIN on a copy of DEMO_DIR as drive C: and
# WORK/a.img as drive A:, answering as a user would (yes, ENTER for FORMAT,
# no other diskette), and checks the floppy it makes.
demo_run() {
  local bin=$1 demo=$2 work=$3 rc=0
  rm -rf "$work" && mkdir -p "$work"
  cp -r "$demo" "$work/c"
  printf 'y\n\nn\n' | env -u COMSPEC QUILLBOOT_DRIVE_C="$work/c" QUILLBOOT_DRIVE_A="$work/a.img" \
    timeout 60 "$bin" > "$work/out.txt" 2>&1 || rc=$?
  [ "$rc" = 0 ] || { fail "$bin on the demo machine: status $rc"; tail -5 "$work/out.txt" >&2; return; }
  grep -q "is ready to be used as a boot disk" "$work/out.txt" || fail "$bin: no finished screen"
  fsck.fat -n "$work/a.img" > "$work/fsck.txt" 2>&1 || fail "$bin: fsck.fat -n: $(cat "$work/fsck.txt")"
  mtype -i "$work/a.img" ::AUTOEXEC.BAT > "$work/autoexec.txt" || fail "$bin: no A:\\AUTOEXEC.BAT"
  mtype -i "$work/a.img" ::CONFIG.SYS > "$work/config.txt" || fail "$bin: no A:\\CONFIG.SYS"
  grep -q 'MSCDEX.EXE /D:MSCD001 /M:4' "$work/autoexec.txt" || fail "$bin: the CD-ROM line is missing"
  grep -q 'LASTDRIVE=Z' "$work/config.txt" || fail "$bin: CONFIG.SYS lacks its fixed lines"
  [ ! -e "$work/c/BOOTDISK.SYS" ] && [ ! -e "$work/c/BOOTDISK.BAT" ] || fail "$bin: working files left on C:"
}

finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "ok: $1"
}
