#!/usr/bin/env bash
# A terminal that goes away ends the run like the end of input: at the
# finished screen's key wait the run ends as after a key, with status 0.
set -euo pipefail
bin=$1
source "$(dirname "$0")/tmux_util.sh"
mkdir "$work/c"
printf 'FILES=30\r\n' > "$work/c/CONFIG.SYS"
printf 'PATH C:\\DOS\r\n' > "$work/c/AUTOEXEC.BAT"
# The shell around quillboot outlives the hang-up to write the status down.
t -f /dev/null new-session -d -x 80 -y 25 \
  "bash -c \"trap '' HUP; env -u COMSPEC QUILLBOOT_DRIVE_C='$work/c' QUILLBOOT_DRIVE_A='$work/a.img' '$bin'; echo \\\$? > '$work/status'\""
wait_for "(Y/N)?"
t send-keys -t 0 y Enter
wait_for "press ENTER when ready"
t send-keys -t 0 Enter
wait_for "Format another"
t send-keys -t 0 n Enter
wait_for "Press any key to exit..."
t kill-server
for _ in $(seq 50); do [ -s "$work/status" ] && break; sleep 0.1; done
[ "$(cat "$work/status" 2>/dev/null)" = 0 ] || { echo "FAIL: status '$(cat "$work/status" 2>/dev/null)'"; exit 1; }
[ ! -e "$work/c/BOOTDISK.SYS" ] || { echo "FAIL: working files left"; exit 1; }
echo "terminal gone ok"
