#!/usr/bin/env bash
# The manual page: groff and man render it without a warning, it has its
# sections, and it names every option and variable that --help names.
#   man_test.sh MANUAL QUILLBOOT
source "$(dirname "$0")/common.sh"
page=$1 bin=$2
groff -man -ww -z "$page" > "$tmp/groff.txt" 2>&1 || fail "groff failed"
[ ! -s "$tmp/groff.txt" ] || fail "groff warns: $(cat "$tmp/groff.txt")"
MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" > "$tmp/man.txt" 2> "$tmp/man.err" || fail "man -l failed"
[ ! -s "$tmp/man.err" ] || fail "man -l warns: $(cat "$tmp/man.err")"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS DIALOGUE ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  grep -qx "$section" "$tmp/man.txt" || fail "no section $section"
done
for ref in 'mtools(1)' 'mkfs.fat(8)' 'qemu-system-i386(1)'; do
  grep -qF "$ref" "$tmp/man.txt" || fail "SEE ALSO lacks $ref"
done
"$bin" --help > "$tmp/help.txt"
for word in $(grep -o -e '--[a-z]*' -e '\b[A-Z_]*_[A-Z_]*\b' -e COMSPEC "$tmp/help.txt" | sort -u); do
  grep -qF -- "$word" "$tmp/man.txt" || fail "$word is in --help but not in the manual"
done
# The manual's exit statuses are those --help lists.
for status in 0 1 2; do
  grep -qE "^       $status  " "$tmp/man.txt" || fail "the manual lacks exit status $status"
  grep -qE "^  $status  " "$tmp/help.txt" || fail "--help lacks exit status $status"
done
finish "manual page"
