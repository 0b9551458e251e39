# Shared by the terminal tests: a work folder and a private tmux server,
# both gone at exit, and helpers to read the pane and wait for a text.
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
work=$(mktemp -d)
sock="$work/tmux.sock"
trap 'tmux -S "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
t() { tmux -S "$sock" "$@"; }
# The pane with what has scrolled off it; visible: only the rows shown.
pane() { t capture-pane -p -t 0 -S -200; }
visible() { t capture-pane -p -t 0; }
wait_for() { for _ in $(seq 100); do pane | grep -q -- "$1" && return 0; sleep 0.1; done; echo "FAIL: never saw '$1'"; pane; exit 1; }
