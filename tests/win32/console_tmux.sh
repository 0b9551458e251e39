#!/usr/bin/env bash
# quillboot.exe at a console, as far as Wine gives one in a terminal
# (tmux): the line answers echoed, the key waits taking a single key
# without Enter, the floppy made with status 0; then Ctrl-C at the first
# question ends the run with status 1 and the terminal's settings as they
# were. Exit 77 (skipped) without tmux.
set -euo pipefail
exe=$1
command -v tmux > /dev/null || exit 77
source "$(dirname "$0")/../e2e/tmux_util.sh"
wait_long() { for _ in $(seq 300); do pane | grep -q -- "$1" && return 0; sleep 0.1; done; echo "FAIL: never saw '$1'"; pane; exit 1; }

mkdir -p "$work/c"
printf 'FILES=30\r\n' > "$work/c/CONFIG.SYS"
printf 'PATH C:\\DOS\r\n' > "$work/c/AUTOEXEC.BAT"
t -f /dev/null new-session -d -x 80 -y 25 \
  "env -u COMSPEC PS1='$ ' WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all bash --norc --noprofile"
t send-keys -t 0 "cd $work; stty -a > before.txt; QUILLBOOT_DRIVE_C=c QUILLBOOT_DRIVE_A=a.img wine '$exe'; echo STATUS=\$?; stty -a > after.txt; echo DONE" Enter
wait_long "(Y/N)?"
t send-keys -t 0 y Enter
wait_long "press ENTER when ready"
t send-keys -t 0 Enter
wait_long "another"
t send-keys -t 0 n Enter
wait_long "Press any key to exit"
t send-keys -t 0 Space  # one key ends it
wait_long "DONE"
pane | grep -q "STATUS=0" || { echo "FAIL: the run's status"; pane; exit 1; }
[ -s "$work/a.img" ] || { echo "FAIL: no floppy"; exit 1; }
diff "$work/before.txt" "$work/after.txt" || { echo "FAIL: terminal settings changed"; exit 1; }
echo "ok: single keys at the console"

rm -f "$work/a.img"
t send-keys -t 0 "clear; QUILLBOOT_DRIVE_C=c QUILLBOOT_DRIVE_A=a.img wine '$exe'; echo STATUS=\$?; stty -a > after.txt; echo DONE2" Enter
wait_long "(Y/N)?"
t send-keys -t 0 C-c
wait_long "DONE2"
pane | grep -q "STATUS=1" || { echo "FAIL: Ctrl-C: status"; pane; exit 1; }
diff "$work/before.txt" "$work/after.txt" || { echo "FAIL: Ctrl-C: terminal settings changed"; exit 1; }
[ ! -e "$work/a.img" ] || { echo "FAIL: Ctrl-C: a floppy was made"; exit 1; }
echo "ok: Ctrl-C at the first question"
