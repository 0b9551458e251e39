#include "platform/boot/boot.h"

#include <cstring>

#include "boot_images.h"

namespace boot {

namespace {

const unsigned char* image_for(System system) {
    switch (system) {
    case System::MsDos: return image::msdos;
    case System::MsDos7: return image::msdos7;
    case System::FreeDos: return image::freedos;
    case System::None: break;
    }
    return image::none;
}

// The jump over the BPB, then the code from offset 62 through the 55AA mark.
constexpr std::size_t kJumpBytes = 3;
constexpr std::size_t kCodeStart = 62;
constexpr std::size_t kSectorBytes = 512;

}  // namespace

void write_boot_code(System system, unsigned char sector[512]) {
    const unsigned char* code = image_for(system);
    std::memcpy(sector, code, kJumpBytes);
    std::memcpy(sector + kCodeStart, code + kCodeStart, kSectorBytes - kCodeStart);
}

}  // namespace boot
