#!/usr/bin/env bash
# Ctrl-C at the first question, at the drive A: question and at the finished
# screen's key wait ends the run with status 1 and gives the terminal back
# exactly as it was: `stty -a` in the same pane reads as before the run.
set -euo pipefail
bin=$1
source "$(dirname "$0")/tmux_util.sh"

mkdir -p "$work/c"
printf 'FILES=30\r\n' > "$work/c/CONFIG.SYS"
printf 'PATH C:\\DOS\r\n' > "$work/c/AUTOEXEC.BAT"

t -f /dev/null new-session -d -x 80 -y 25 "env -u COMSPEC PS1='$ ' bash --norc --noprofile"
run_case() {  # name, keys to reach the wait (tmux send-keys words), text that shows the wait
  local name=$1 reach=$2 waiting=$3
  t send-keys -t 0 "clear; stty -a > $work/before.txt" Enter
  t send-keys -t 0 "QUILLBOOT_DRIVE_C=$work/c QUILLBOOT_DRIVE_A=$work/a.img $bin; echo STATUS=\$?; stty -a > $work/after.txt; echo DONE" Enter
  wait_for "(Y/N)?"
  if [ -n "$reach" ]; then
    for k in $reach; do t send-keys -t 0 "$k"; sleep 0.2; done
  fi
  wait_for "$waiting"
  t send-keys -t 0 C-c
  wait_for "DONE"
  pane | grep -q "STATUS=1" || { echo "FAIL $name: status"; pane; exit 1; }
  diff "$work/before.txt" "$work/after.txt" || { echo "FAIL $name: terminal settings changed"; exit 1; }
  echo "ok: $name"
}
used_floppy "$work/a.img"
run_case "first question" "" "(Y/N)?"
used_floppy "$work/a.img"
run_case "drive A: question" "y Enter" "Do you wish to continue? (Y/N)"
rm -f "$work/a.img"
run_case "finished screen" "y Enter Space Enter n Enter" "Press any key to exit..."
