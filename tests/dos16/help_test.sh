#!/usr/bin/env bash
# QBOOT /? in DOSBox: its short usage and status 0, before the run (no title
# screen, nothing made on C: or A:), wherever /? stands; other arguments are
# left to the run.
#   help_test.sh QBOOT.COM VERSION
source "$(dirname "$0")/common.sh"
com=$1 version=$2
set -f  # "/?" is an argument, not a pattern
command -v dosbox > /dev/null || { echo "dosbox not installed" >&2; exit 77; }

mkdir -p "$tmp/c"
cp -r "$here/../../examples/demo-c/." "$tmp/c/"
used_floppy "$tmp/a.img"
cp "$tmp/a.img" "$tmp/a.orig"
ls -R "$tmp/c" > "$tmp/c.before"
printf 'Y\r\nY\r\n\r\n\r\n' > "$tmp/in.txt"

n=0
for args in "/?" "-DC:\\GAMES /?"; do
  n=$((n + 1))
  if ! "$here/dosbox_run.sh" "$tmp/$n" "$com" "$tmp/c" "$tmp/a.img" "$tmp/in.txt" $args; then
    fail "$args: DOSBox run"
    continue
  fi
  out=$tmp/$n/d/OUT.TXT
  [ "$(dos_status "$tmp/$n")" = 0 ] || fail "$args: exit status $(dos_status "$tmp/$n")"
  head -1 "$out" | grep -qF "QBOOT $version - makes a boot floppy" || fail "$args: first line $(head -1 "$out")"
  grep -qF -- '-Ddrive:directory' "$out" || fail "$args: no -D in the usage"
  grep -q 'Do you want' "$out" && fail "$args: the run started"
  [ "$(tail -c 2 "$out" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$args: lines do not end in CR LF"
  ls -R "$tmp/c" | cmp -s - "$tmp/c.before" || fail "$args: drive C: changed"
  cmp -s "$tmp/a.img" "$tmp/a.orig" || fail "$args: drive A: changed"
done

# A stray argument is still ignored: the run asks its first question.
printf 'N\r\n' > "$tmp/no.txt"
if "$here/dosbox_run.sh" "$tmp/x" "$com" "$tmp/c" - "$tmp/no.txt" "/X"; then
  grep -q 'Do you want to make a boot disk' "$tmp/x/d/OUT.TXT" || fail "/X: no first question"
  [ "$(dos_status "$tmp/x")" = 1 ] || fail "/X: exit status $(dos_status "$tmp/x")"
else
  fail "/X: DOSBox run"
fi

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "QBOOT /? ok"
