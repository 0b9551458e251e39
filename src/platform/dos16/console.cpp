// The console: output through DOS to handle 1 (so that "> file" works),
// keys from the keyboard or, when the standard input is redirected, from
// handle 0, where the end of the input answers every wait by itself. The
// screen is cleared and the cursor placed through the BIOS (INT 10h).
#include "platform/common/line_input.h"
#include "platform/dos.h"
#include "platform/dos16/dos16.h"

namespace dos16 {

bool in_critical = false;

namespace {

// DOS's critical-error flag, the byte before the InDOS flag (DOS 3.1 on):
// set while DOS itself is inside a critical error.
std::uint16_t error_flag_seg = 0, error_flag_off = 0;

bool dos_in_critical_error() { return in_critical && error_flag_seg && peek(error_flag_seg, error_flag_off) != 0; }

bool input_over = false;
int input_kind = -1;  // 1 keyboard, 0 a file or another device

bool keyboard_input() {
    if (input_kind < 0) {
        Regs r;
        r.ax = 0x4400;  // device information of handle 0
        r.bx = 0;
        // A character device with the console-input bit is the keyboard.
        input_kind = !int21(r) && (r.dx & 0x81) == 0x81 ? 1 : 0;
    }
    return input_kind == 1;
}

// One byte of redirected input, or -1 at its end. A Ctrl-Z ends it too.
int read_input_byte() {
    if (input_over) return -1;
    if (dos_in_critical_error()) {
        // Inside DOS's critical error only calls 01h-0Ch are allowed: 0Bh
        // tells the end of a redirected input, 07h reads from it.
        Regs s;
        s.ax = 0x0B00;
        int21(s);
        if ((s.ax & 0xFF) == 0) return input_over = true, -1;
        Regs r;
        r.ax = 0x0700;
        int21(r);
        int c = r.ax & 0xFF;
        return c == 0x1A ? (input_over = true, -1) : c;
    }
    char c;
    Regs r;
    r.ax = 0x3F00;
    r.bx = 0;
    r.cx = 1;
    r.dx = off(&c);
    if (int21(r) || r.ax == 0 || c == 0x1A) return input_over = true, -1;
    return static_cast<unsigned char>(c);
}

void bios_video(std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) {
    // Some BIOSes lose BP and DS in a scroll: keep them.
    std::uint32_t a = ax, b = bx, c = cx, d = dx;
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "int $0x10\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "popl %%ebp"
        : "+a"(a), "+b"(b), "+c"(c), "+d"(d)
        :
        : "esi", "edi", "memory", "cc");
}

}  // namespace

void find_error_flag() {
    std::uint32_t seg, offs;
    asm volatile(
        "pushw %%es\n\t"
        "movw $0x3400, %%ax\n\t"
        "int $0x21\n\t"
        "movw %%es, %%ax\n\t"
        "popw %%es"
        : "=a"(seg), "=b"(offs)
        :
        : "memory", "cc");
    error_flag_seg = static_cast<std::uint16_t>(seg);
    error_flag_off = static_cast<std::uint16_t>(offs - 1);
}

void write_out(const char* data, std::size_t len) {
    if (in_critical) {
        for (std::size_t i = 0; i < len; ++i) {
            Regs r;
            r.ax = 0x0200;
            r.dx = static_cast<std::uint8_t>(data[i]);
            int21(r);
        }
        return;
    }
    while (len) {
        Regs r;
        r.ax = 0x4000;
        r.bx = 1;
        r.cx = static_cast<std::uint16_t>(len);
        r.dx = off(data);
        if (int21(r) || r.ax == 0) return;
        data += r.ax;
        len -= r.ax;
    }
}

}  // namespace dos16

namespace dos {

namespace {

// Text output as a DOS C run time gives it: each line feed becomes CR LF.
void write_text(const char* text, std::size_t len) {
    char chunk[128];
    std::size_t n = 0;
    for (std::size_t i = 0; i < len; ++i) {
        if (n + 2 > sizeof chunk) {
            dos16::write_out(chunk, n);
            n = 0;
        }
        if (text[i] == '\n') chunk[n++] = '\r';
        chunk[n++] = text[i];
    }
    dos16::write_out(chunk, n);
}

}  // namespace

void clrscr() {
    std::uint16_t cols = dos16::peekw(0x40, 0x4A);
    std::uint8_t rows = dos16::peek(0x40, 0x84);  // rows - 1 on EGA and later
    if (cols == 0 || cols > 255) cols = 80;
    if (rows == 0) rows = 24;
    dos16::bios_video(0x0600, 0x0700, 0x0000, static_cast<std::uint16_t>((rows << 8) | (cols - 1)));
    gotoxy(1, 1);
}

void gotoxy(int column, int row) {
    if (column < 1 || row < 1 || column > 255 || row > 255) return;
    std::uint16_t page = dos16::peek(0x40, 0x62);
    dos16::bios_video(0x0200, static_cast<std::uint16_t>(page << 8), 0,
                      static_cast<std::uint16_t>(((row - 1) << 8) | (column - 1)));
}

int printf(const char* format, ...) {
    static char line[1024];
    std::va_list ap;
    va_start(ap, format);
    int n = vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    write_text(line, strlen(line));
    return n;
}

int puts(const char* text) {
    write_text(text, strlen(text));
    write_text("\n", 1);
    return 0;
}

void cputs(const char* text) { dos16::write_out(text, strlen(text)); }

int getch() {
    if (!dos16::keyboard_input()) {
        int c = dos16::read_input_byte();
        return c < 0 ? '\r' : c;  // input over: as if a key was pressed
    }
    dos16::Regs r;
    r.ax = 0x0700;  // one key, no echo
    dos16::int21(r);
    return r.ax & 0xFF;
}

char* gets(char* buffer, int size) {
    if (size <= 0) return nullptr;
    if (dos16::keyboard_input() && !dos16::in_critical) {
        // DOS's own line input: echoed and editable, at most size-1 keys.
        unsigned char line[2 + 256];
        line[0] = static_cast<unsigned char>(size > 255 ? 255 : size);
        line[1] = 0;
        dos16::Regs r;
        r.ax = 0x0A00;
        r.dx = dos16::off(line);
        dos16::int21(r);
        int n = line[1];
        if (n > size - 1) n = size - 1;
        for (int i = 0; i < n; ++i) buffer[i] = static_cast<char>(line[2 + i]);
        buffer[n] = 0;
        dos16::write_out("\n", 1);  // DOS echoed the CR only
        return buffer;
    }
    return read_line(buffer, size, dos16::read_input_byte);
}

int input_ended() { return dos16::input_over ? 1 : 0; }

void errputs(const char* text) {
    dos16::Regs r;
    r.ax = 0x4000;
    r.bx = 2;  // the standard error
    r.cx = static_cast<std::uint16_t>(strlen(text));
    r.dx = dos16::off(text);
    dos16::int21(r);
}

}  // namespace dos
