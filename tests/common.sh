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
