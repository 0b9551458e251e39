#!/usr/bin/env bash
# In a real terminal: --yes makes the floppy without a key pressed; and
# with NO_COLOR or TERM=dumb not one escape sequence reaches the terminal,
# where a run without them clears the screen and places the cursor.
set -euo pipefail
bin=$1
source "$(dirname "$0")/tmux_util.sh"
fail() { echo "FAIL: $*"; exit 1; }
mkdir "$work/c"
printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\n' > "$work/c/CONFIG.SYS"
printf 'PATH C:\\DOS\r\n' > "$work/c/AUTOEXEC.BAT"

# run NAME ENV...: one --yes run in a fresh pane whose bytes go to
# $work/NAME.raw; the run starts once the recording does.
n=0
run() {
  local name=$1; shift
  n=$((n + 1))
  rm -f "$work/a.img" "$work/go"
  t -f /dev/null new-session -d -s "s$n" -x 80 -y 25 \
    "while [ ! -e '$work/go' ]; do sleep 0.1; done; env -u COMSPEC -u NO_COLOR $* '$bin' -c '$work/c' -a '$work/a.img' --yes; echo STATUS=\$? > '$work/$name.status'; sleep 30"
  t pipe-pane -t "s$n" -o "cat > '$work/$name.raw'"
  touch "$work/go"
  for _ in $(seq 300); do [ -s "$work/$name.status" ] && break; sleep 0.1; done
  [ "$(cat "$work/$name.status" 2> /dev/null)" = STATUS=0 ] || fail "$name: $(cat "$work/$name.status" 2> /dev/null || echo 'no end without a key')"
  t kill-session -t "s$n"
  mtype -i "$work/a.img" ::AUTOEXEC.BAT | grep -q "PATH C:" || fail "$name: the floppy was not made"
  grep -q "is ready to be used as a boot disk" "$work/$name.raw" || fail "$name: no finished screen recorded"
}

run plain_terminal TERM=xterm
grep -q $'\e\\[2J' "$work/plain_terminal.raw" || fail "a terminal run without NO_COLOR cleared no screen"
echo "ok: --yes in a terminal, no key pressed"
for setting in NO_COLOR=1 TERM=dumb "NO_COLOR=yes TERM=xterm-256color"; do
  name=${setting//[ =-]/_}
  run "$name" $setting
  ! grep -q $'\e' "$work/$name.raw" || fail "$setting: escape sequences: $(grep -ao $'\e[^a-zA-Z]*[a-zA-Z]' "$work/$name.raw" | sort -u | tr '\n' ' ')"
  echo "ok: $setting: no escape sequence"
done
# An empty NO_COLOR is no setting.
run empty_no_color NO_COLOR= TERM=xterm
grep -q $'\e\\[2J' "$work/empty_no_color.raw" || fail "an empty NO_COLOR took the cursor control away"
echo "ok: empty NO_COLOR"
