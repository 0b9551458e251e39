#!/usr/bin/env bash
# Builds quillboot and runs it on the demo machine in examples/: drive C: is
# a copy of examples/demo-c (so the demo never changes the repository),
# drive A: a floppy image in build/demo/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)" --target quillboot
rm -rf build/demo && mkdir -p build/demo
cp -r examples/demo-c build/demo/c
QUILLBOOT_DRIVE_C=build/demo/c QUILLBOOT_DRIVE_A=build/demo/floppy.img build/quillboot "$@" || status=$?
echo
echo "quillboot ended with status ${status:-0}; the floppy image is build/demo/floppy.img"
if command -v mdir >/dev/null && [ -f build/demo/floppy.img ]; then
  MTOOLS_SKIP_CHECK=1 mdir -a -i build/demo/floppy.img :: || true
fi
