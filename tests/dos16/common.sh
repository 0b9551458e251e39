# Shared by the DOSBox tests: temporary folders, floppy images, host runs.
set -euo pipefail
export MTOOLS_SKIP_CHECK=1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
tmp=$(mktemp -d)
[ -n "${QB_KEEP:-}" ] || trap 'rm -rf "$tmp"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A 1.44 MB floppy image that already holds one file, so the drive A:
# question is asked.
used_floppy() {
  mkfs.fat -C "$1" 1440 > /dev/null
  printf 'old file\r\n' > "$1.txt"
  mcopy -i "$1" "$1.txt" ::OLD.TXT
  rm -f "$1.txt"
}

# host_run HOST C_DIR A_IMAGE INPUT OUT [ARGS...]: the host build, the
# oracle, on the same drives with its built-in commands; prints its status.
host_run() {
  local bin=$1 c=$2 a=$3 in=$4 out=$5
  shift 5
  local rc=0
  env -u COMSPEC QUILLBOOT_DRIVE_C="$c" QUILLBOOT_DRIVE_A="$a" timeout 60 "$bin" "$@" < "$in" > "$out" 2>&1 || rc=$?
  echo "$rc"
}

dos_status() { tr -dc '0-9' < "$1/d/RC.TXT"; }
