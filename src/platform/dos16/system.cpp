// Commands through the interpreter named by COMSPEC: the program's memory
// block is first shrunk to its one segment so the interpreter has room,
// then EXEC runs it with the tail "<switch>c <command>".
#include "platform/dos.h"
#include "platform/dos16/dos16.h"

namespace {

struct [[gnu::packed]] ExecParams {
    std::uint16_t environment;  // 0: a copy of ours
    std::uint16_t tail_offset, tail_segment;
    std::uint16_t fcb1_offset, fcb1_segment;
    std::uint16_t fcb2_offset, fcb2_segment;
};

char switch_char() {
    dos16::Regs r;
    r.ax = 0x3700;  // DOS 2 to 4 tell it; later ones answer AL=FFh
    dos16::int21(r);
    char c = static_cast<char>(r.dx & 0xFF);
    return (r.ax & 0xFF) == 0 && c > ' ' && c < 0x7F ? c : '/';
}

}  // namespace

namespace dos {

int system(const char* command) {
    if (!command || strlen(command) > 123) return -1;
    char comspec[MAXPATH + 1];
    if (!dos16::getenv("COMSPEC", comspec, sizeof comspec)) return -1;
    dos16::flush_streams();  // pending output goes out before the command

    dos16::Regs r;
    r.ax = 0x4A00;  // ES (our segment) keeps 64 KB, the rest goes back to DOS
    r.bx = 0x1000;
    dos16::int21(r);

    // Count, "/c ", the command (at most 123 characters), CR: 128 bytes.
    static char tail[128];
    std::size_t n = 0;
    tail[1 + n++] = switch_char();
    tail[1 + n++] = 'c';
    tail[1 + n++] = ' ';
    for (const char* p = command; *p; ++p) tail[1 + n++] = *p;
    tail[0] = static_cast<char>(n);
    tail[1 + n] = '\r';

    std::uint16_t seg = dos16::psp();
    static ExecParams params;
    params = ExecParams{0, dos16::off(tail), seg, 0x5C, seg, 0x6C, seg};
    return dos16_exec(comspec, &params) ? -1 : 0;
}

}  // namespace dos
