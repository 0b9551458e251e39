#!/usr/bin/env bash
# Ctrl-Z at a key wait gives the shell the terminal as it was; after `fg`
# the wait takes a single key again. At the FORMAT instructions one Space
# goes on to FORMAT's own prompt, which still waits for its Enter: the
# floppy is not formatted behind the user's back.
set -euo pipefail
bin=$1
source "$(dirname "$0")/tmux_util.sh"

mkdir -p "$work/c"
printf 'FILES=30\r\n' > "$work/c/CONFIG.SYS"
printf 'PATH C:\\DOS\r\n' > "$work/c/AUTOEXEC.BAT"
used_floppy "$work/a.img"
cp "$work/a.img" "$work/before.img"

t -f /dev/null new-session -d -x 80 -y 25 "env -u COMSPEC PS1='$ ' bash --norc --noprofile"
t send-keys -t 0 "clear; stty -a > $work/stty-before.txt" Enter
t send-keys -t 0 "QUILLBOOT_DRIVE_C=$work/c QUILLBOOT_DRIVE_A=$work/a.img $bin" Enter
wait_for "(Y/N)?"
t send-keys -t 0 y Enter
wait_for "Do you wish to continue? (Y/N)"
t send-keys -t 0 y Enter
wait_for "Please press any key to continue"

t send-keys -t 0 C-z
wait_for "Stopped"
t send-keys -t 0 "stty -a > $work/stty-stopped.txt; fg" Enter
sleep 0.5
t send-keys -t 0 Space
wait_for "press ENTER when ready"
sleep 0.5
cmp -s "$work/a.img" "$work/before.img" || { echo "FAIL: the floppy was formatted without an Enter"; pane; exit 1; }
diff "$work/stty-before.txt" "$work/stty-stopped.txt" || { echo "FAIL: the stopped program left the terminal changed"; exit 1; }

t send-keys -t 0 Enter
wait_for "Format another"
t send-keys -t 0 n Enter
wait_for "Press any key to exit..."
t send-keys -t 0 Space
sleep 0.5
t send-keys -t 0 'echo "STATUS=$?"' Enter  # fg's status: the run's
wait_for "STATUS=[0-9]"
pane | grep -q "STATUS=0" || { echo "FAIL: status"; pane; exit 1; }
mtype -i "$work/a.img" ::AUTOEXEC.BAT | grep -q "PATH C:" || { echo "FAIL: no floppy made"; exit 1; }
echo "stop and continue ok"
