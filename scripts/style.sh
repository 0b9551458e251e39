#!/usr/bin/env bash
# Style and static checks: every C++ file formatted as .clang-format says,
# and clang-tidy (.clang-tidy) clean over every source the build compiles.
# Usage: scripts/style.sh BUILD_DIR (a configured build with
# compile_commands.json, built so its generated headers exist).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: scripts/style.sh BUILD_DIR}
fmt=$(command -v clang-format-14 || command -v clang-format)
tidy_runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
"$fmt" --dry-run --Werror "${sources[@]}"

# Only our own files: the build folder's generated sources are not ours.
root=$(pwd)
"$tidy_runner" -quiet -p "$build" -j"$(nproc)" "^${root}/(src|tests|fuzz|bench)/" >"$build/clang-tidy.log" 2>&1 || {
  grep -E "(warning|error):" "$build/clang-tidy.log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u
  echo "clang-tidy found problems (whole log: $build/clang-tidy.log)" >&2
  exit 1
}
