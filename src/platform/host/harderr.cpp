// The critical-error hook: every failing drive access of the program goes to
// the installed handler, inside that access, and its answer is carried out.
#include <csetjmp>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/os/os.h"

namespace {

dos::HardErrorHandler installed = nullptr;

// hardresume and hardretn leave the handler through here.
std::jmp_buf* leave = nullptr;
int left_with = 0;

enum Leave { RESUMED = 1, RETURNED = 2 };

struct Outcome {
    int answer;    // HARDERR_* answer
    int retn = 0;  // error code when the handler left with hardretn
};

Outcome call_handler(int code, int device) {
    std::jmp_buf here;
    std::jmp_buf* outer = leave;
    leave = &here;
    // volatile: read back after a longjmp
    volatile int how = setjmp(here);
    Outcome out{dos::HARDERR_FAIL};
    if (how == 0) {
        out.answer = installed(code, device, nullptr);
    } else if (how == RESUMED) {
        out.answer = left_with;
    } else {
        out.answer = dos::HARDERR_FAIL;
        out.retn = left_with;
    }
    leave = outer;
    return out;
}

}  // namespace

namespace dos {

void harderr(HardErrorHandler handler) { installed = handler; }

[[noreturn]] void hardresume(int answer) {
    if (!leave) exit(1);
    left_with = answer;
    std::longjmp(*leave, RESUMED);
}

[[noreturn]] void hardretn(int code) {
    if (!leave) exit(1);
    left_with = code;
    std::longjmp(*leave, RETURNED);
}

}  // namespace dos

namespace host {

int access(char letter, const std::function<int()>& op) {
    end_if_interrupted();
    for (;;) {
        int r = op();
        // No handler, a fault inside it, or while the run cleans up at its end.
        if (!is_critical(r) || !installed || leave || ending_run()) return r;
        bool device_error = r == DEVICE_ERROR;
        int code = device_error ? C_GENERAL : (r & 0xFF);
        // A failure that is not a disk input/output error has a negative
        // device word; otherwise the drive sits in its low byte (0 for A:).
        int device = device_error ? -0x8000 : (letter - 'A');
        Outcome out = call_handler(code, device);
        switch (out.answer) {
        case dos::HARDERR_RETRY: continue;
        case dos::HARDERR_ABORT: end_run(1);  // what the run made is deleted first
        case dos::HARDERR_IGNORE:
        case dos::HARDERR_FAIL:
        default: return out.retn ? out.retn : r;
        }
    }
}

}  // namespace host
