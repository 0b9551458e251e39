# Shared by the shell tests: floppy images, a boot in QEMU, and a count of
# failures for the tests that go on after one. Sourcing it only defines
# these and makes mtools skip their drive-geometry checks.
export MTOOLS_SKIP_CHECK=1

# used_floppy IMAGE: a 1.44 MB floppy image that already holds one file, so
# the drive A: question is asked.
used_floppy() {
  rm -f "$1"
  mkfs.fat -C "$1" 1440 > /dev/null
  printf 'old file\r\n' > "$1.txt"
  mcopy -i "$1" "$1.txt" ::OLD.TXT
  rm -f "$1.txt"
}

# boot_floppy IMAGE SERIAL: boots IMAGE as drive A: in QEMU, the serial
# port written to SERIAL; prints QEMU's status (a probe system file that is
# content with its hand-off exits with 33).
boot_floppy() {
  local rc=0
  timeout 30 qemu-system-i386 -display none -nic none -no-reboot \
    -drive file="$1",if=floppy,format=raw -boot a -serial stdio \
    -device isa-debug-exit,iobase=0xf4,iosize=0x04 > "$2" 2>&1 < /dev/null || rc=$?
  echo "$rc"
}

# count_failures: a scratch folder $tmp, gone at exit unless QB_KEEP is
# set, and a fail that reports and counts in $failures instead of stopping.
count_failures() {
  tmp=$(mktemp -d)
  [ -n "${QB_KEEP:-}" ] || trap 'rm -rf "$tmp"' EXIT
  failures=0
  fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
  }
}

# A run answered step by step, for a test with $bin, $work and fail:
# start_run C A starts quillboot on drive C: C and A: A, its answers read
# from a pipe held open on fd 3, its output in $work/out.txt and
# $work/err.txt; wait_for TEXT waits until the output holds TEXT (anything,
# when empty); end_run ANSWERS sends the last answers (printf %b) and waits
# for the run, its status left in $status.
start_run() {
  rm -f "$work/answers"
  mkfifo "$work/answers"
  : > "$work/out.txt"
  env -u COMSPEC QUILLBOOT_DRIVE_C="$1" QUILLBOOT_DRIVE_A="$2" "$bin" < "$work/answers" \
    > "$work/out.txt" 2> "$work/err.txt" &
  run=$!
  exec 3> "$work/answers"
}
wait_for() {
  for _ in $(seq 200); do grep -q -- "$1" "$work/out.txt" && return; sleep 0.05; done
  fail "no '$1' shown"
}
end_run() {
  printf '%b' "$1" >&3
  exec 3>&-
  status=0
  wait "$run" || status=$?
}
