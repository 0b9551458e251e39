#!/usr/bin/env bash
# The Wine prefix of the test suite (WINEPREFIX, in the build folder) and
# its one wineserver: "start" makes the prefix when missing, keeps a
# server alive (wineserver -p) so that every run of the suite reuses it,
# and starts Wine's background programs;
# "stop" ends that server.
set -euo pipefail
: "${WINEPREFIX:?}"
export WINEDEBUG=-all
case $1 in
  start)
    mkdir -p "$WINEPREFIX"
    # Its own output away from CTest's pipes, which it would hold open.
    wineserver -p < /dev/null > /dev/null 2>&1
    [ -f "$WINEPREFIX/system.reg" ] || wineboot -i < /dev/null > /dev/null 2>&1
    # Wine's own background programs start with the first program run and
    # stay with the server: started here, they hold no test's output open
    # (a test whose pipes they held would wait for them to its time-out).
    wineboot < /dev/null > /dev/null 2>&1
    ;;
  stop) wineserver -k < /dev/null > /dev/null 2>&1 || true ;;
esac
