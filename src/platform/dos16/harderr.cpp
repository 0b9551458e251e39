// The critical-error hook: INT 24h enters through crt0.S, which calls
// dos16_critical with DOS's registers. hardresume hands DOS an answer at
// once; hardretn goes back past DOS to the failing call, which then fails
// with the given code (see crt0.S).
#include "platform/dos.h"
#include "platform/dos16/dos16.h"

namespace {

dos::HardErrorHandler installed = nullptr;

}  // namespace

// ax: AH bit 7 set when the failure is not a disk I/O error, AL the drive;
// di: the error code in its low byte; bp:si the device header (not used).
extern "C" int dos16_critical(int ax, int di, unsigned, unsigned) {
    if (!installed) return dos::HARDERR_FAIL;
    dos16::in_critical = true;
    int answer = installed(di, static_cast<std::int16_t>(ax), nullptr);
    dos16::in_critical = false;
    return answer;
}

namespace dos {

// DOS itself ends the program at Quit and at Ctrl-C, running nothing of
// the program's: the clean-up is not called here.
void atabort(void (*)()) {}

void harderr(HardErrorHandler handler) {
    installed = handler;
    dos16::find_error_flag();
    dos16::Regs r;
    r.ax = 0x2524;  // set the INT 24h vector to DS:DX; DOS puts it back at exit
    r.dx = dos16::off(reinterpret_cast<const void*>(&dos16_int24));
    dos16::int21(r);
}

[[noreturn]] void hardresume(int answer) {
    dos16::in_critical = false;
    dos16_hardresume(answer);
}

[[noreturn]] void hardretn(int code) {
    dos16::in_critical = false;
    dos16_hardretn(code);
}

}  // namespace dos
