#!/bin/sh
# Makes the seed images of fat_fuzz in fuzz/corpus-fat: volumes made by
# mkfs.fat and filled by mtools (long names, subdirectories), stored as
# sparse records (see fat_fuzz.cpp) so that they stay small.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dest="$root/fuzz/corpus-fat"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1
mkdir -p "$dest"
printf 'DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=30\r\n' > "$work/config"
head -c 3000 /dev/zero | tr '\0' 'x' > "$work/big"
seed() {  # name, size in KiB, mkfs.fat options
    img="$work/$1.img"
    truncate -s "$2K" "$img"
    mkfs.fat --invariant $3 "$img" >/dev/null
    mcopy -i "$img" "$work/config" ::CONFIG.SYS
    mcopy -i "$img" "$work/big" "::A long file name.txt"
    mmd -i "$img" ::GAMES
    mcopy -i "$img" "$work/config" ::GAMES/SETUP.CFG
    python3 - "$img" "$dest/$1" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
out = bytearray(b'SPRS')
for s in range(len(data) // 512):
    chunk = data[s * 512:(s + 1) * 512]
    if any(chunk):
        out += struct.pack('<IH', s, 512) + chunk
open(sys.argv[2], 'wb').write(out)
PY
}
seed fat12-floppy 1440 "-F 12"
seed fat12-1k-sectors 1440 "-F 12 -S 1024"
seed fat16 4096 "-F 16 -s 1"
seed fat32 33792 "-F 32 -s 1 -f 1"
# One raw image too: the boot sector, FATs, root and first cluster of a floppy.
head -c 17408 "$work/fat12-floppy.img" > "$dest/fat12-raw-start"
ls -l "$dest"
