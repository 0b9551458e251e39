#!/usr/bin/env bash
# The bash completion: it registers for quillboot, offers every option that
# --help names, file names after -c and -a, and floppy and disk devices
# after -a.
#   completion_test.sh COMPLETION_SCRIPT QUILLBOOT
source "$(dirname "$0")/common.sh"
script=$(realpath "$1") bin=$2

registered=$(bash -c 'source "$1"; complete -p quillboot' _ "$script" 2>&1) || fail "not registered: $registered"
[ "$registered" = "complete -F _quillboot quillboot" ] || fail "registered as: $registered"

# complete WORD...: what the completion offers for the last word, sorted,
# one a line, as bash would ask for it (the words split at '=' as bash does).
complete_words() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 )); COMPREPLY=(); _quillboot
           printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$script" "$@"
}
expect() {  # expected-lines WORD...
  local want=$1 got
  shift
  got=$(complete_words "$@")
  [ "$got" = "$want" ] || fail "completing '$*': got [${got//$'\n'/ }], want [${want//$'\n'/ }]"
}

expect $'--drive-a=\n--drive-c=' quillboot --dr
expect $'--drive-a=\n--drive-c=' quillboot -y '-DC:\GAMES' --dr
expect '--partition=' quillboot --pa
expect $'--yes' quillboot --y
expect $'1\n2\n3\n4\n5\n6\n7\n8' quillboot --partition =
expect '5' quillboot --partition 5

# Every option of --help is offered.
offered=$(complete_words quillboot -)
options=$(grep -E '^  +-' <<<"$("$bin" --help)" | grep -oE -- '(^|[ ,])--?[a-zA-Z][a-z-]*' | tr -d ' ,' | sort -u)
grep -qx -- --yes <<<"$options" || fail "--help lists no options: $options"
for option in $options; do
  [ "$option" = -D ] && continue
  grep -qx -- "$option=\?" <<<"$offered" || fail "--help names $option, the completion does not offer it"
done

# File names after -c and -a, in all their forms.
mkdir -p "$tmp/files/pcdisk" && touch "$tmp/files/pc.vhd" "$tmp/files/boot.img"
cd "$tmp/files"
expect $'pc.vhd\npcdisk' quillboot -c pc
expect $'pc.vhd\npcdisk' quillboot --drive-c pc
expect $'pc.vhd\npcdisk' quillboot --drive-c = pc
expect 'boot.img' quillboot -a bo
expect 'boot.img' quillboot -c pc.vhd --drive-a = b
expect '' quillboot -y bo

# Devices after -a: a /dev of its own with a floppy drive and a disk.
if unshare -m true 2> /dev/null; then
  got=$(unshare -m bash -c 'mount -t tmpfs none /dev && touch /dev/fd0 /dev/sdb /dev/sdb1 /dev/null /dev/tty &&
    source "$1"; for w in /dev/ /dev/f; do COMP_WORDS=(quillboot -a "$w"); COMP_CWORD=2; COMPREPLY=(); _quillboot
    printf "%s: %s\n" "$w" "$(printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " ")"; done
    COMP_WORDS=(quillboot --drive-a = /dev/s); COMP_CWORD=3; COMPREPLY=(); _quillboot; echo "=: $(printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " ")"' _ "$script")
  grep -qx '/dev/: .*/dev/fd0 .*/dev/sdb .*' <<<"$got" || fail "no devices after -a: $got"
  grep -qx '/dev/f: /dev/fd0 ' <<<"$got" || fail "-a /dev/f: $got"
  grep -q '^=: .*/dev/sdb /dev/sdb1' <<<"$got" || fail "--drive-a=/dev/s: $got"
else
  echo "skipped: devices after -a (no mount namespace here)"
fi
finish "bash completion"
