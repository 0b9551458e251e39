// The 16-bit DOS layer's own helpers: the INT 21h gate, far memory, the
// program's start, and what the parts of the layer share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos16 {

// Registers given to and taken back from INT 21h. DS and ES are always the
// program's own segment.
struct Regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
};

// INT 21h; true when DOS reported an error (carry set): the code is in ax.
bool int21(Regs& r);

// 16-bit offset of a pointer into the program's segment.
inline std::uint16_t off(const void* p) { return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p)); }

std::uint16_t psp();  // the program's segment (the PSP)
std::uint8_t peek(std::uint16_t segment, std::uint16_t offset);
std::uint16_t peekw(std::uint16_t segment, std::uint16_t offset);
// Copies the zero-terminated environment value of name ("COMSPEC") into
// out; false when it is not set or does not fit.
bool getenv(const char* name, char* out, std::size_t size);
// Where the value of name starts in the environment's segment (peek it
// there): for a value of any length. False when it is not set.
bool env_find(const char* name, std::uint16_t& at);

// Console: raw bytes to the standard output, as DOS gets them.
void write_out(const char* data, std::size_t len);
// Inside the critical-error handler only DOS calls 01h-0Ch are allowed.
extern bool in_critical;
// Finds DOS's own critical-error flag; called when the handler is hooked.
void find_error_flag();

// Streams: write out every open stream (before a command runs).
void flush_streams();
// The heap, between the end of the program's data and its stack.
std::size_t heap_free();

}  // namespace dos16

extern "C" {
int dos16_int21(dos16::Regs* r);
int dos16_exec(const char* path, void* params);
[[noreturn]] void dos16_hardresume(int answer);
[[noreturn]] void dos16_hardretn(int code);
void dos16_int24();
unsigned dos16_raise_critical(int ax, int di);
}
