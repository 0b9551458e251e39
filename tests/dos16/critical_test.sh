#!/usr/bin/env bash
# CRITTEST.COM in DOSBox: the critical-error handler entered through INT 24h
# shows its texts and hands back T (retry), Q (abort), ignore for codes 8
# and 12, and a failed call with code 2 for a failure that is not disk I/O.
#   critical_test.sh CRITTEST.COM
source "$(dirname "$0")/common.sh"
com=$1
command -v dosbox > /dev/null || { echo "dosbox not installed" >&2; exit 77; }

ans='[T]ry again  [Q]uit'
not_ready='\r\nPlease check to see there is a disk in drive A. If there is not\r\nplease place a high-density disk in drive A. '
protect='\r\nYour disk is write protected! \r\nPlease remove write protection, replace disk and'

# what the case is called | keys | what the handler shows | result
cases=(
  "not ready in A:|xt|$not_ready\r\n$ans|answer 1"
  "write protected in A:|q|$protect\r\n$ans|answer 2"
  "sector not found|||answer 0"
  "general failure, high byte set|||answer 0"
  "not a disk I/O error|T|Device Error!|failed with 2"
  "code 17|Q|$ans\r\n$ans|answer 2"
  "code 40|t|Unknown Error\r\n$ans|answer 1"
  "not ready, high byte set|Y\rnt|$not_ready\r\n$ans|answer 1"
  "input over||$not_ready\r\n$ans|answer 2"
)

keys="" expected=""
for row in "${cases[@]}"; do
  IFS='|' read -r what k shown result <<< "$row"
  keys+=$k
  expected+="\r\n<$what>$shown\r\n= $result\r\n"
done
printf '%s' "$keys" > "$tmp/in.txt"
printf "$expected" > "$tmp/expected.txt"
mkdir -p "$tmp/c"
"$here/dosbox_run.sh" "$tmp/dos" "$com" "$tmp/c" - "$tmp/in.txt" || exit 1
[ "$(dos_status "$tmp/dos")" = 0 ] || fail "exit status $(dos_status "$tmp/dos")"
if ! cmp "$tmp/expected.txt" "$tmp/dos/d/OUT.TXT"; then
  fail "the handler's texts or answers differ"
  diff <(od -c "$tmp/expected.txt") <(od -c "$tmp/dos/d/OUT.TXT") >&2 || true
fi
[ "$failures" = 0 ] && echo "ok: ${#cases[@]} critical errors"
exit $((failures > 0))
