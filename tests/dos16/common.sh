# Shared by the DOSBox tests: temporary folders, floppy images, host runs.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../common.sh"
count_failures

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

# no_working_files NAME C_DIR: the run's working files are gone from C:.
no_working_files() {
  local f
  for f in BOOTDISK.SYS BOOTDISK.BAT BOOTDISK.\$\$\$; do
    [ ! -e "$2/$f" ] || fail "$1: C:\\$f left"
  done
}
