#!/usr/bin/env bash
# Installs what the tests need, builds, and runs every test: the normal
# build, a Release and a Clang build (with the format and clang-tidy
# checks), the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded fuzzing run of every fuzzer
# (30 seconds each). quillboot.exe is cross-built with MinGW-w64 and its
# tests run under Wine, its floppies compared with the Linux program's.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQB_TESTS=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# quillboot.exe: the portable unit tests and the end-to-end table under
# Wine (a prefix and one wineserver of its own in build-win).
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DQB_TESTS=ON \
  -DQB_LINUX_QUILLBOOT="$PWD/build/quillboot"
cmake --build build-win -j"$jobs"
ctest --test-dir build-win --output-on-failure -j"$jobs"
(cd build-win && cpack -G ZIP > /dev/null && cmake -E tar tf quillboot-*-win64.zip | grep -q "quillboot.exe$")

# Warnings that only the optimiser or the other compiler raises: a Release
# build with GCC (and its quick end-to-end tests), a Debug build with Clang.
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_DOS16=OFF -DQB_TESTS=ON
cmake --build build-release -j"$jobs"
ctest --test-dir build-release --output-on-failure -j"$jobs" -R '^(man_page|Options\.|Flow\.|Floppy\.)'
cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DQB_TESTS=ON \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
cmake --build build-clang -j"$jobs"
# Formatting and clang-tidy over every file that build compiles.
scripts/style.sh build-clang

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON -DQB_TESTS=ON
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j"$jobs"

if [ -x fuzz/run.sh ]; then
  fuzz/run.sh "${QB_FUZZ_SECONDS:-30}"
fi
