#!/usr/bin/env bash
# Every end of a run leaves drive C: as it was, but for the two ends that
# keep the working files on purpose (an answer other than Y at the drive
# A: question; neither pair of configuration files). Quit at a critical
# error and an interrupt, termination or hang-up at FORMAT's prompt or at
# the drive A: question end with status 1, the working files deleted and
# the floppy untouched. A hang-up after the floppy is finished keeps
# status 0 (see terminal_gone.sh).
set -euo pipefail
bin=$1
work=$(mktemp -d)
pid=""
trap '[ -z "$pid" ] || kill -9 "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
source "$(dirname "$0")/../common.sh"
case=setup
fail() { echo "FAIL $case: $*"; tail -20 "$work/out.txt" 2>/dev/null; exit 1; }
snapshot() { (cd "$work/c" && find . -print0 | sort -z | xargs -0 -n1 sh -c '[ -f "$0" ] && sha256sum "$0" || echo "$0"'); }

# name | drive A: | the input that reaches the wait | the text that shows the wait | signal ("" none) | status | working files kept
rows=(
  "Quit at drive A: not ready|missing/a.img|y\nq|||1|no"
  "Ctrl-C at FORMAT's prompt|used|y\ny\n |press ENTER when ready|INT|1|no"
  "termination at FORMAT's prompt|used|y\ny\n |press ENTER when ready|TERM|1|no"
  "hang-up at FORMAT's prompt|used|y\ny\n |press ENTER when ready|HUP|1|no"
  "hang-up at the drive A: question|used|y\n|Do you wish to continue? (Y/N)|HUP|1|no"
  "Ctrl-C at the drive A: question|used|y\n|Do you wish to continue? (Y/N)|INT|1|no"
  "no at the drive A: question (kept on purpose)|used|y\nn\n|||1|yes"
  "neither pair of files (kept on purpose)|used|y\n|||1|yes"
)
for row in "${rows[@]}"; do
  IFS='|' read -r case a input wait sig want kept <<< "$row"
  rm -rf "$work/c" "$work/missing" "$work/a.img"
  mkdir "$work/c"
  printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\n' > "$work/c/CONFIG.SYS"
  printf 'PATH C:\\DOS\r\n' > "$work/c/AUTOEXEC.BAT"
  case $case in neither*) rm "$work/c/AUTOEXEC.BAT" ;; esac
  mkdir "$work/c/GAMES"; head -c 20000 /dev/urandom > "$work/c/GAMES/KESTREL.EXE"
  before=$(snapshot)
  if [ "$a" = used ]; then a="$work/a.img"; used_floppy "$a"; else a="$work/$a"; fi
  floppy_before=$(sha256sum < "$a" 2> /dev/null || true)
  rm -f "$work/in"; mkfifo "$work/in"
  env -u COMSPEC QUILLBOOT_DRIVE_C="$work/c" QUILLBOOT_DRIVE_A="$a" "$bin" < "$work/in" > "$work/out.txt" 2>&1 &
  pid=$!
  exec 3> "$work/in"
  printf "$input" >&3
  if [ -n "$sig" ]; then
    for _ in $(seq 200); do grep -qF "$wait" "$work/out.txt" && break; sleep 0.05; done
    grep -qF "$wait" "$work/out.txt" || fail "never reached '$wait'"
    sleep 0.2  # into the read of the key
    kill -s "$sig" "$pid"
  fi
  status=0
  # The keyboard stays open until the run has ended: a run that went on
  # would wait for more keys, and is stopped below.
  for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2> /dev/null; then kill -9 "$pid"; wait "$pid" 2> /dev/null || true; pid=""; fail "the run went on"; fi
  wait "$pid" || status=$?
  pid=""
  exec 3>&-
  [ "$status" = "$want" ] || fail "status $status"
  after=$(snapshot)
  if [ "$kept" = yes ]; then
    [ -e "$work/c/BOOTDISK.SYS" ] && [ -e "$work/c/BOOTDISK.BAT" ] || fail "the working files are not kept"
    after=$(echo "$after" | grep -v "BOOTDISK\.")
  fi
  [ "$after" = "$before" ] || fail "C: changed:$(diff <(echo "$before") <(echo "$after"))"
  [ "$(sha256sum < "$a" 2> /dev/null || true)" = "$floppy_before" ] || fail "the floppy changed"
  echo "ok: $case"
done
