#!/usr/bin/env bash
# The title screen in a real 80x25 terminal: the three title lines at their
# columns and rows, and the question waiting behind its two blanks.
set -euo pipefail
bin=$1
source "$(dirname "$0")/tmux_util.sh"
mkdir "$work/c"
t -f /dev/null new-session -d -x 80 -y 25 \
  "env -u COMSPEC QUILLBOOT_DRIVE_C='$work/c' QUILLBOOT_DRIVE_A='$work/a.img' '$bin'; echo STATUS=\$?; sleep 30"
wait_for "(Y/N)?"
screen=$(visible)
fail() { echo "FAIL: $*"; echo "$screen" | cat -n; exit 1; }
row() { sed -n "${1}p" <<<"$screen"; }
expect_at() {  # row column text
  local line; line=$(row "$1")
  [ "${line:$(($2 - 1)):${#3}}" = "$3" ] || fail "row $1 column $2 should read '$3': '$line'"
  [ -z "$(tr -d ' ' <<<"${line:0:$(($2 - 1))}")" ] || fail "row $1 has text before column $2"
}
expect_at 2 25 "Quillmere Entertainment Co."
expect_at 3 21 "Quillmere Boot Disk Utility"
expect_at 4 15 "Made by Quillmere Entertainment Co."
grep -q "Do you want to make a boot disk (Y/N)?" <<<"$screen" || fail "no question"
read -r cx cy < <(t display -p -t 0 '#{cursor_x} #{cursor_y}')
qrow=$(grep -n "Do you want to make a boot disk (Y/N)?" <<<"$screen" | cut -d: -f1)
[ "$cy" -eq $((qrow - 1)) ] || fail "cursor on row $((cy + 1)), question on row $qrow"
[ "$cx" -eq 40 ] || fail "cursor at column $((cx + 1)), expected 41 (behind the two blanks)"
# The answer is echoed where the cursor waits; n ends the run with status 1.
t send-keys -t 0 n Enter
wait_for "STATUS="
screen=$(visible)
grep -q "(Y/N)?  n" <<<"$screen" || fail "answer not echoed behind the question"
grep -q "STATUS=1" <<<"$screen" || fail "status after n"
echo "title screen ok"
