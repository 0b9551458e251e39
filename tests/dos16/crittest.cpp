// CRITTEST.COM: the system's critical-error handler, installed with
// harderr, entered through INT 24h with the stack frame DOS builds. Each
// case prints what the handler handed back: an answer for DOS, or the code
// the failing call returns with after hardretn. Keys come from the input.
#include <array>

#include "platform/critical.h"
#include "platform/dos.h"
#include "platform/dos16/dos16.h"

namespace {

struct Case {
    const char* what;
    std::uint16_t ax;  // AH: bit 7 for a failure that is not disk I/O, allowed answers; AL: drive
    std::uint16_t di;  // the error code in the low byte
};

constexpr std::uint16_t DISK = 0x3800, NOT_DISK = 0xB800;  // retry, fail, ignore allowed

constexpr std::array<Case, 9> cases = {{
    {"not ready in A:", DISK | 0, 0x0002},
    {"write protected in A:", DISK | 0, 0x0000},
    {"sector not found", DISK | 2, 0x0008},
    {"general failure, high byte set", DISK | 0, 0x7F0C},
    {"not a disk I/O error", NOT_DISK, 0x0002},
    {"code 17", DISK | 2, 0x0011},
    {"code 40", DISK | 2, 0x0028},
    {"not ready, high byte set", DISK | 1, 0xFF02},
    {"input over", DISK | 0, 0x0002},
}};

}  // namespace

int main(int, char**) {
    dos::harderr(handler);
    for (const Case& c : cases) {
        dos::printf("\n<%s>", c.what);
        unsigned r = dos16_raise_critical(c.ax, c.di);
        if (r & 0x10000)
            dos::printf("\n= failed with %u\n", r & 0xFFFF);
        else
            dos::printf("\n= answer %u\n", r & 0xFF);
    }
    return 0;
}
