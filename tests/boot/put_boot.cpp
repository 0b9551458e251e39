// Test tool: writes our boot code into the boot sector of a floppy image,
// keeping the BPB that mkfs.fat wrote.
//   qb_put_boot IMAGE none|msdos|msdos7|freedos
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/boot/boot.h"

// Returns 0 when the sector is written, 1 when the image cannot be read or written, and 2 for bad
// arguments, which are settled before the image is opened.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s IMAGE none|msdos|msdos7|freedos\n", argv[0]);
        return 2;
    }
    struct Name {
        const char* text;
        boot::System system;
    };
    constexpr Name names[] = {{"none", boot::System::None},
                              {"msdos", boot::System::MsDos},
                              {"msdos7", boot::System::MsDos7},
                              {"freedos", boot::System::FreeDos}};
    const Name* chosen = nullptr;
    for (const Name& n : names)
        if (std::strcmp(n.text, argv[2]) == 0) chosen = &n;
    if (chosen == nullptr) {
        std::fprintf(stderr, "unknown system: %s\n", argv[2]);
        return 2;
    }
    // Opening for both reading and writing keeps the file's contents and does not create a missing
    // image.
    std::fstream image(argv[1], std::ios::in | std::ios::out | std::ios::binary);
    unsigned char sector[512];
    if (!image.read(reinterpret_cast<char*>(sector), sizeof sector)) {
        std::fprintf(stderr, "cannot read the boot sector of %s\n", argv[1]);
        return 1;
    }
    boot::write_boot_code(chosen->system, sector);
    // The read left the position at 512, so without this the new code would land on the second
    // sector.
    image.seekp(0);
    // Flushing inside the test brings buffered write errors into the exit code.
    if (!image.write(reinterpret_cast<const char*>(sector), sizeof sector).flush()) {
        std::fprintf(stderr, "cannot write the boot sector of %s\n", argv[1]);
        return 1;
    }
    return 0;
}
