// Byte-string operations and the small formatter, shared by every build of
// the platform layer. Freestanding: no C library below them.
#include "platform/dos.h"

#include "platform/common/ascii.h"

namespace dos {

int toupper(int code) { return ascii_upper(code); }

char* strupr(char* text) {
    for (char* p = text; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    return text;
}

std::size_t strlen(const char* s) {
    std::size_t n = 0;
    while (s[n]) ++n;
    return n;
}

char* strcpy(char* dst, const char* src) {
    char* d = dst;
    while ((*d++ = *src++)) {}
    return dst;
}

char* strncpy(char* dst, const char* src, std::size_t n) {
    std::size_t i = 0;
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    for (; i < n; ++i) dst[i] = 0;
    return dst;
}

char* strcat(char* dst, const char* src) {
    strcpy(dst + strlen(dst), src);
    return dst;
}

int strcmp(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

int strncmp(const char* a, const char* b, std::size_t n) {
    for (; n; --n, ++a, ++b) {
        if (*a != *b) return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
        if (!*a) return 0;
    }
    return 0;
}

char* strstr(const char* haystack, const char* needle) {
    const char first = *needle;
    if (!first) return const_cast<char*>(haystack);
    // The scans call this for every line and keyword: a tight loop to each
    // place the first character stands, the rest compared only there.
    for (;; ++haystack) {
        while (*haystack != first)
            if (!*haystack++) return nullptr;
        const char* h = haystack + 1;
        const char* n = needle + 1;
        while (*n && *h == *n) ++h, ++n;
        if (!*n) return const_cast<char*>(haystack);
    }
}

char* strchr(const char* s, int c) {
    for (;; ++s) {
        if (*s == static_cast<char>(c)) return const_cast<char*>(s);
        if (!*s) return nullptr;
    }
}

std::size_t strlcpy(char* dst, const char* src, std::size_t size) {
    std::size_t len = strlen(src);
    if (size) {
        std::size_t n = len < size - 1 ? len : size - 1;
        for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
        dst[n] = 0;
    }
    return len;
}

std::size_t strlcat(char* dst, const char* src, std::size_t size) {
    std::size_t used = 0;
    while (used < size && dst[used]) ++used;
    if (used == size) return size + strlen(src);
    return used + strlcpy(dst + used, src, size - used);
}

std::size_t strshow(char* dst, const char* src, std::size_t size) {
    std::size_t len = strlcpy(dst, src, size);
    for (char* p = dst; size && *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127) *p = '?';  // no name may steer the terminal
    }
    return len;
}

namespace {

struct Sink {
    char* buf;
    std::size_t size;
    std::size_t len = 0;
    void put(char c) {
        if (len + 1 < size) buf[len] = c;
        ++len;
    }
    void put(const char* s) {
        while (*s) put(*s++);
    }
};

void put_unsigned(Sink& out, unsigned long v, unsigned base) {
    char digits[24];
    int n = 0;
    do {
        unsigned d = static_cast<unsigned>(v % base);
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
        v /= base;
    } while (v);
    while (n) out.put(digits[--n]);
}

}  // namespace

int vsnprintf(char* buf, std::size_t size, const char* format, std::va_list ap) {
    Sink out{buf, size};
    for (const char* f = format; *f; ++f) {
        if (*f != '%') {
            out.put(*f);
            continue;
        }
        bool is_long = false;
        if (f[1] == 'l') is_long = true, ++f;
        switch (*++f) {
        case 's': {
            const char* s = va_arg(ap, const char*);
            out.put(s ? s : "(null)");
            break;
        }
        case 'd': {
            long v = is_long ? va_arg(ap, long) : va_arg(ap, int);
            if (v < 0) out.put('-');
            put_unsigned(out, v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v), 10);
            break;
        }
        case 'u': put_unsigned(out, is_long ? va_arg(ap, unsigned long) : va_arg(ap, unsigned), 10); break;
        case 'X': put_unsigned(out, is_long ? va_arg(ap, unsigned long) : va_arg(ap, unsigned), 16); break;
        case 'c': out.put(static_cast<char>(va_arg(ap, int))); break;
        case '%': out.put('%'); break;
        case 0:
            --f;  // lone % at the end: print it and stop
            out.put('%');
            break;
        default: out.put('%'); out.put(*f);
        }
    }
    if (size) buf[out.len < size ? out.len : size - 1] = 0;
    return static_cast<int>(out.len);
}

int snprintf(char* buf, std::size_t size, const char* format, ...) {
    std::va_list ap;
    va_start(ap, format);
    int n = vsnprintf(buf, size, format, ap);
    va_end(ap);
    return n;
}

}  // namespace dos
