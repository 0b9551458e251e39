#!/bin/sh
# Builds every fuzzer (fuzz/*_fuzz.cpp) with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer, over one shared build of the program's code.
# Usage: fuzz/build.sh [output dir]   (default: build-fuzz in the source tree)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-fuzz}
mkdir -p "$out/obj"
CXX=${CXX:-clang++}
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all"
flags="-std=c++20 -g -O1 -fno-omit-frame-pointer $sanitize"

# The host layer reaches the floppy code, which needs the boot sectors.
boot="$root/src/platform/boot"
for sys in none msdos msdos7 freedos; do
    case $sys in none) n=0 ;; msdos) n=1 ;; msdos7) n=2 ;; freedos) n=3 ;; esac
    nasm -f bin -Werror -DSYSTEM=$n -o "$out/boot_$sys.bin" "$boot/boot.asm"
done
cmake -DDIR="$out" -DOUT="$out/boot_images.h" -P "$boot/embed.cmake"
# The version header CMake makes from project().
version=$(sed -n 's/^project(.*VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt" | head -1)
sed "s/@PROJECT_VERSION@/$version/" "$root/src/platform/version.h.in" > "$out/quillboot_version.h"

# The line engine, the core pieces it needs, and the host platform layer
# with its FAT volume (and disk image) code, compiled once for every fuzzer.
sources="$root/src/lines/*.cpp $root/src/run/messages.cpp
         $root/src/platform/common/*.cpp $root/src/platform/critical.cpp
         $root/src/platform/host/*.cpp $root/src/platform/fat/*.cpp $boot/boot.cpp"
[ -d "$root/src/platform/disk" ] && sources="$sources $root/src/platform/disk/*.cpp"
object_of() { echo "$out/obj/$(echo "${1#"$root"/}" | tr / _).o"; }
for src in $sources; do
    if [ -f "$src" ]; then echo "$src $(object_of "$src")"; fi
done | xargs -P "${QB_FUZZ_JOBS:-2}" -n 2 sh -c \
    "$CXX $flags -fsanitize=fuzzer-no-link -I'$root/src' -I'$out' -c \"\$0\" -o \"\$1\""
objects=$(for src in $sources; do if [ -f "$src" ]; then object_of "$src"; fi; done)

for target in "$root"/fuzz/*_fuzz.cpp; do
    name=$(basename "$target" .cpp)
    $CXX $flags -fsanitize=fuzzer -I"$root/src" -I"$out" -o "$out/$name" "$target" $objects
    echo "$out/$name"
done
