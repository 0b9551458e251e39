#!/usr/bin/env bash
# Runs one DOS program in DOSBox, headless, and waits for it to end.
#   dosbox_run.sh WORK PROGRAM.COM C_DIR A_IMAGE|- INPUT [ARGS...]
# C_DIR is mounted as C: (the current drive), A_IMAGE (if not -) as floppy
# A:, and WORK/d as D:, which holds the program, its input and afterwards
# OUT.TXT (its standard output) and RC.TXT (its exit status, 0, 1 or 2 for
# two and above). C:\DOS is the search path. The commands go in a batch
# file: the configuration's autoexec only mounts the drives and calls it.
# QB_DOS_BEFORE, when set, holds commands (one a line) the batch file runs
# first.
set -euo pipefail
work=$1 prog=$2 cdir=$3 aimg=$4 input=$5
shift 5
name=$(basename "$prog")
mkdir -p "$work/d"
cp "$prog" "$work/d/$name"
cp "$input" "$work/d/IN.TXT"
rm -f "$work/d/OUT.TXT" "$work/d/RC.TXT"
{
  printf '@ECHO OFF\r\n'
  printf 'PATH C:\\DOS\r\n'
  printf 'C:\r\n'
  if [ -n "${QB_DOS_BEFORE:-}" ]; then while IFS= read -r line; do printf '%s\r\n' "$line"; done <<< "$QB_DOS_BEFORE"; fi
  printf 'D:\\%s %s < D:\\IN.TXT > D:\\OUT.TXT\r\n' "$name" "$*"
  printf 'IF ERRORLEVEL 2 GOTO two\r\n'
  printf 'IF ERRORLEVEL 1 GOTO one\r\n'
  printf 'ECHO 0 > D:\\RC.TXT\r\n'
  printf 'GOTO done\r\n'
  printf ':one\r\n'
  printf 'ECHO 1 > D:\\RC.TXT\r\n'
  printf 'GOTO done\r\n'
  printf ':two\r\n'
  printf 'ECHO 2 > D:\\RC.TXT\r\n'
  printf ':done\r\n'
  printf 'EXIT\r\n'
} > "$work/d/RUN.BAT"
{
  printf '[sdl]\noutput=surface\n'
  printf '[cpu]\ncycles=max\n'
  printf '[mixer]\nnosound=true\n'
  printf '[speaker]\npcspeaker=false\n'
  printf '[midi]\nmpu401=none\n'
  printf '[autoexec]\n'
  printf 'mount c "%s"\n' "$(realpath "$cdir")"
  printf 'mount d "%s"\n' "$(realpath "$work/d")"
  if [ "$aimg" != - ]; then printf 'imgmount a "%s" -t floppy\n' "$(realpath "$aimg")"; fi
  printf 'D:\\RUN.BAT\n'
} > "$work/dosbox.conf"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME="$work" \
  timeout 60 dosbox -conf "$work/dosbox.conf" -exit > "$work/dosbox.log" 2>&1 || {
  echo "dosbox failed or timed out: $(tail -5 "$work/dosbox.log")" >&2
  exit 1
}
[ -f "$work/d/RC.TXT" ] || { echo "no exit status written" >&2; exit 1; }
