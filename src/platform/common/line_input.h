// One typed line from a byte source, as gets gives it on every build.
#pragma once

namespace dos {

// Reads bytes from next_byte() (-1 at the end of input) up to a line feed;
// carriage returns are dropped and characters past size-1 are dropped too,
// so the buffer is never overrun. Null when input ended before any byte.
template <class NextByte>
char* read_line(char* buffer, int size, NextByte next_byte) {
    if (size <= 0) return nullptr;
    int len = 0;
    bool any = false;
    for (;;) {
        int c = next_byte();
        if (c < 0) {
            if (!any) return nullptr;
            break;
        }
        any = true;
        if (c == '\n') break;
        if (c == '\r') continue;
        if (len < size - 1) buffer[len++] = static_cast<char>(c);
    }
    buffer[len] = 0;
    return buffer;
}

}  // namespace dos
