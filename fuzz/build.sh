#!/bin/sh
# Builds the fuzzers (line engine, disk images) with clang and libFuzzer.
# Usage: fuzz/build.sh [output dir]   (default: build-fuzz in the source tree)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-fuzz}
mkdir -p "$out"
CXX=${CXX:-clang++}
flags="-std=c++20 -g -O1 -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all"

# The host layer reaches the floppy code, which needs the boot sectors.
boot="$root/src/platform/boot"
for sys in none msdos msdos7 freedos; do
    case $sys in none) n=0 ;; msdos) n=1 ;; msdos7) n=2 ;; freedos) n=3 ;; esac
    nasm -f bin -Werror -DSYSTEM=$n -o "$out/boot_$sys.bin" "$boot/boot.asm"
done
cmake -DDIR="$out" -DOUT="$out/boot_images.h" -P "$boot/embed.cmake"

# The line engine with the core pieces and the host layer it runs on.
$CXX $flags -I"$root/src" -I"$out" -o "$out/lines_fuzz" \
    "$root/fuzz/lines_fuzz.cpp" \
    "$root"/src/lines/*.cpp \
    "$root/src/run/state.cpp" "$root/src/run/messages.cpp" \
    "$root"/src/platform/common/*.cpp "$root/src/platform/critical.cpp" \
    "$root"/src/platform/host/*.cpp "$root"/src/platform/fat/*.cpp "$root"/src/platform/disk/*.cpp "$boot/boot.cpp"
echo "$out/lines_fuzz"

# Drive C:'s disk images: containers, partitions and the FAT volume on them.
$CXX $flags -I"$root/src" -I"$out" -o "$out/disk_fuzz" \
    "$root/fuzz/disk_fuzz.cpp" \
    "$root/src/run/state.cpp" "$root/src/run/messages.cpp" \
    "$root"/src/platform/common/*.cpp "$root/src/platform/critical.cpp" \
    "$root"/src/platform/host/*.cpp "$root"/src/platform/fat/*.cpp "$root"/src/platform/disk/*.cpp "$boot/boot.cpp"
echo "$out/disk_fuzz"
