// The program's own small run time: start-up (arguments from the PSP, the
// program's path from the environment), the heap, far memory, the memory
// helpers the compiler may call, and the end of the program.
#include <cstddef>
#include <cstdint>

#include "platform/dos.h"
#include "platform/dos16/dos16.h"

int main(int argc, char** argv);

extern "C" {
extern char _end[];
extern char __heap_end[];
using Init = void (*)();
extern Init __init_array_start[];
extern Init __init_array_end[];
}

namespace dos16 {

namespace {

// argv[0] is the program's full path (up to 80 characters as DOS keeps
// it); the rest are the blank-separated words of the command tail.
constexpr int MAX_ARGS = 16;
char program_path[82];
char tail[128];
char* args[MAX_ARGS + 1];

void read_program_path() {
    std::uint16_t env = peekw(psp(), 0x2C);
    program_path[0] = 0;
    if (!env) return;
    // The strings end with an empty one; DOS 3 and later then keep a count
    // and the program's path.
    std::uint16_t i = 0;
    while (i < 0x7FF0 && (peek(env, i) || peek(env, i + 1))) ++i;
    i += 2;
    if (peekw(env, i) < 1) return;
    i += 2;
    std::size_t n = 0;
    while (n + 1 < sizeof program_path && peek(env, i + n)) {
        program_path[n] = static_cast<char>(peek(env, i + n));
        ++n;
    }
    program_path[n] = 0;
}

int split_tail() {
    std::uint8_t len = peek(psp(), 0x80);
    if (len > 126) len = 126;
    for (std::uint8_t k = 0; k < len; ++k) tail[k] = static_cast<char>(peek(psp(), 0x81 + k));
    tail[len] = 0;
    int argc = 1;
    args[0] = program_path;
    char* p = tail;
    while (*p && argc < MAX_ARGS) {
        while (*p == ' ' || *p == '\t' || *p == '\r') *p++ = 0;
        if (!*p) break;
        args[argc++] = p;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r') ++p;
    }
    args[argc] = nullptr;
    return argc;
}

// ---- heap: blocks one after the other, each behind a 4-byte header ----------
struct Block {
    std::uint16_t size;  // whole block, header included, multiple of 4
    std::uint16_t used;
};

Block* heap_start = nullptr;
Block* heap_stop = nullptr;

Block* next_block(Block* b) { return reinterpret_cast<Block*>(reinterpret_cast<char*>(b) + b->size); }

void heap_init() {
    auto start = (reinterpret_cast<std::uintptr_t>(_end) + 3u) & ~std::uintptr_t{3};
    auto stop = reinterpret_cast<std::uintptr_t>(__heap_end) & ~std::uintptr_t{3};
    heap_start = reinterpret_cast<Block*>(start);
    heap_stop = reinterpret_cast<Block*>(stop);
    // One free block, in pieces of at most 0xFFFC bytes (never more here).
    heap_start->size = static_cast<std::uint16_t>(stop - start);
    heap_start->used = 0;
}

}  // namespace

std::uint16_t psp() {
    std::uint16_t s;
    asm volatile("movw %%cs, %0" : "=r"(s));
    return s;
}

std::uint8_t peek(std::uint16_t segment, std::uint16_t offset) {
    std::uint8_t v;
    std::uint32_t o = offset;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(v) : "r"(segment), "r"(o) : "memory");
    return v;
}

std::uint16_t peekw(std::uint16_t segment, std::uint16_t offset) {
    return static_cast<std::uint16_t>(peek(segment, offset) |
                                      (peek(segment, static_cast<std::uint16_t>(offset + 1)) << 8));
}

bool env_find(const char* name, std::uint16_t& at) {
    std::uint16_t env = peekw(psp(), 0x2C);
    if (!env) return false;
    std::size_t name_len = dos::strlen(name);
    std::uint16_t i = 0;
    while (i < 0x7FF0 && peek(env, i)) {
        std::size_t k = 0;
        while (k < name_len && peek(env, static_cast<std::uint16_t>(i + k)) == static_cast<std::uint8_t>(name[k])) ++k;
        std::uint16_t j = static_cast<std::uint16_t>(i + k);
        if (k == name_len && peek(env, j) == '=') {
            at = static_cast<std::uint16_t>(j + 1);
            return true;
        }
        while (i < 0x7FF0 && peek(env, i)) ++i;
        ++i;
    }
    return false;
}

bool getenv(const char* name, char* out, std::size_t size) {
    std::uint16_t j = 0;
    if (size == 0 || !env_find(name, j)) return false;
    std::uint16_t env = peekw(psp(), 0x2C);
    std::size_t n = 0;
    while (peek(env, static_cast<std::uint16_t>(j + n))) {
        if (n + 1 >= size) return false;
        out[n] = static_cast<char>(peek(env, static_cast<std::uint16_t>(j + n)));
        ++n;
    }
    out[n] = 0;
    return n > 0;
}

std::size_t heap_free() {
    std::size_t total = 0;
    for (Block* b = heap_start; b < heap_stop; b = next_block(b))
        if (!b->used) total += b->size - sizeof(Block);
    return total;
}

bool int21(Regs& r) { return dos16_int21(&r) != 0; }

}  // namespace dos16

namespace dos {

void* malloc(std::size_t size) {
    using dos16::Block;
    if (size == 0 || size > 0xF000) return nullptr;
    std::size_t need = (size + sizeof(Block) + 3u) & ~std::size_t{3};
    for (Block* b = dos16::heap_start; b < dos16::heap_stop; b = dos16::next_block(b)) {
        if (b->used) continue;
        // Join the free blocks that follow.
        for (Block* n = dos16::next_block(b); n < dos16::heap_stop && !n->used; n = dos16::next_block(b))
            b->size = static_cast<std::uint16_t>(b->size + n->size);
        if (b->size < need) continue;
        if (b->size - need >= sizeof(Block) + 4) {
            auto* rest = reinterpret_cast<Block*>(reinterpret_cast<char*>(b) + need);
            rest->size = static_cast<std::uint16_t>(b->size - need);
            rest->used = 0;
            b->size = static_cast<std::uint16_t>(need);
        }
        b->used = 1;
        return b + 1;
    }
    return nullptr;
}

void free(void* block) {
    if (block) (static_cast<dos16::Block*>(block) - 1)->used = 0;
}

// Spare memory: a DOS memory block of its own, its segment standing in for
// the pointer. A byte at `at` is at segment + at / 16, offset at % 16, so
// a copy of up to 64 KB never leaves its segment.
Spare* spare_alloc(std::uint32_t size) {
    if (size == 0 || size > 0xFFF00) return nullptr;
    dos16::Regs r;
    r.ax = 0x4A00;  // a .COM owns all memory: keep our 64 KB, free the rest
    r.bx = 0x1000;
    dos16::int21(r);
    r = dos16::Regs{};
    r.ax = 0x4800;
    r.bx = static_cast<std::uint16_t>((size + 15) >> 4);
    if (dos16::int21(r)) return nullptr;
    return reinterpret_cast<Spare*>(static_cast<std::uintptr_t>(r.ax));
}

void spare_free(Spare* block) {
    if (!block) return;
    std::uint16_t ax = 0x4900;
    auto segment = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(block));
    asm volatile("pushw %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpopw %%es" : "+a"(ax) : "b"(segment) : "cc", "memory");
}

void spare_put(Spare* block, std::uint32_t at, const void* src, std::size_t n) {
    auto segment = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(block) + (at >> 4));
    std::uint32_t dst = at & 15;
    asm volatile("pushw %%es\n\tmovw %w3, %%es\n\trep movsb (%%esi), %%es:(%%edi)\n\tpopw %%es"
                 : "+S"(src), "+D"(dst), "+c"(n)
                 : "r"(segment)
                 : "memory");
}

void spare_get(Spare* block, std::uint32_t at, void* dst, std::size_t n) {
    auto segment = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(block) + (at >> 4));
    std::uint32_t src = at & 15;
    asm volatile("movw %w3, %%fs\n\trep movsb %%fs:(%%esi), %%es:(%%edi)"
                 : "+S"(src), "+D"(dst), "+c"(n)
                 : "r"(segment)
                 : "memory");
}

}  // namespace dos

extern "C" [[noreturn]] void dos16_start() {
    for (Init* f = __init_array_start; f < __init_array_end; ++f) (*f)();
    dos16::heap_init();
    dos16::read_program_path();
    int argc = dos16::split_tail();
    dos::exit(main(argc, dos16::args));
}

// The compiler may call these for block copies and clears.
extern "C" {
void* memcpy(void* dst, const void* src, std::size_t n) {
    auto* d = static_cast<unsigned char*>(dst);
    auto* s = static_cast<const unsigned char*>(src);
    while (n--) *d++ = *s++;
    return dst;
}
void* memmove(void* dst, const void* src, std::size_t n) {
    auto* d = static_cast<unsigned char*>(dst);
    auto* s = static_cast<const unsigned char*>(src);
    if (d < s)
        while (n--) *d++ = *s++;
    else
        while (n--) d[n] = s[n];
    return dst;
}
void* memset(void* dst, int c, std::size_t n) {
    auto* d = static_cast<unsigned char*>(dst);
    while (n--) *d++ = static_cast<unsigned char>(c);
    return dst;
}
int memcmp(const void* a, const void* b, std::size_t n) {
    auto* x = static_cast<const unsigned char*>(a);
    auto* y = static_cast<const unsigned char*>(b);
    for (; n; --n, ++x, ++y)
        if (*x != *y) return *x - *y;
    return 0;
}
}
