#!/bin/sh
# Builds every fuzzer (fuzz/*_fuzz.cpp) with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer: a CMake build of the program's libraries
# (QB_FUZZ=ON, fuzz/CMakeLists.txt), so the fuzzers get the same sources.
# Usage: fuzz/build.sh [output dir]   (default: build-fuzz in the source tree)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-fuzz}
CXX=${CXX:-clang++}
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="-O1" -DQB_SANITIZE=ON -DQB_FUZZ=ON -DQB_TESTS=OFF -DQB_DOS16=OFF >/dev/null
targets=$(for f in "$root"/fuzz/*_fuzz.cpp; do basename "$f" .cpp; done)
# shellcheck disable=SC2086  # one target a word
cmake --build "$out" -j"${QB_FUZZ_JOBS:-2}" --target $targets >&2
for name in $targets; do
    echo "$out/$name"
done
