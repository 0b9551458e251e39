// Text and binary streams over DOS file handles, attributes, deletion,
// renaming and directory listing, all on INT 21h.
// Text mode is done here: carriage returns are dropped and the first Ctrl-Z
// ends the file on reading; a line feed is written as CR LF.
#include "platform/dos.h"
#include "platform/dos16/dos16.h"

namespace dos {

struct FILE {
    bool open = false;
    bool writing = false;
    bool text = true;
    bool eof = false;    // Ctrl-Z seen or the file's end reached
    bool error = false;  // a write or read failed
    std::uint16_t handle = 0;
    std::uint16_t pos = 0, len = 0;  // read: next byte and bytes in buf; write: bytes in buf
    char buf[512];
};

struct DIR {
    char pattern[MAXPATH + 5];
    bool have_first = false;  // the entry found by the opening search is pending
    dirent entry{};
    std::uint8_t dta[43];  // DOS's find-first/find-next record
};

}  // namespace dos

namespace {

using dos16::off;
using dos16::Regs;

// The core keeps at most four streams open at once, plus the cleaning's one
// and a probe; a few spare.
constexpr int MAX_STREAMS = 8;
dos::FILE streams[MAX_STREAMS];

int write_raw(dos::FILE* f) {
    if (f->len == 0) return 0;
    Regs r;
    r.ax = 0x4000;
    r.bx = f->handle;
    r.cx = f->len;
    r.dx = off(f->buf);
    bool failed = dos16::int21(r) || r.ax != f->len;  // fewer bytes: the disk is full
    f->len = 0;
    if (failed) {
        f->error = true;
        return -1;
    }
    return 0;
}

void put_byte(dos::FILE* f, char c) {
    if (f->len == sizeof f->buf) write_raw(f);
    f->buf[f->len++] = c;
}

// True when buf holds an unread byte, reading the next block if needed;
// false at the file's end (or Ctrl-Z seen) or on a read error.
bool fill(dos::FILE* f) {
    if (f->eof || f->error) return false;
    if (f->pos < f->len) return true;
    Regs r;
    r.ax = 0x3F00;
    r.bx = f->handle;
    r.cx = sizeof f->buf;
    r.dx = off(f->buf);
    if (dos16::int21(r)) {
        f->error = true;
        return false;
    }
    f->pos = 0;
    f->len = r.ax;
    if (f->len == 0) f->eof = true;
    return f->len != 0;
}

// Next byte of the file as the program sees it, or -1 at its end.
int get_byte(dos::FILE* f) {
    while (fill(f)) {
        char c = f->buf[f->pos++];
        if (f->text) {
            if (c == 0x1A) {
                f->eof = true;
                return -1;
            }
            if (c == '\r') continue;
        }
        return static_cast<unsigned char>(c);
    }
    return -1;
}

bool known(dos::FILE* f) { return f && f >= streams && f < streams + MAX_STREAMS && f->open; }

int flush_stream(dos::FILE* f) { return f->writing ? write_raw(f) : 0; }

bool find(dos::DIR* d, bool first) {
    Regs r;
    r.ax = 0x1A00;  // the listing's own transfer area
    r.dx = off(d->dta);
    dos16::int21(r);
    r = Regs{};
    if (first) {
        r.ax = 0x4E00;
        r.cx = 0x16;  // normal, read-only, hidden, system, subdirectories
        r.dx = off(d->pattern);
    } else {
        r.ax = 0x4F00;
    }
    return !dos16::int21(r);
}

// The 8.3 name of the last entry found, or false for a volume label.
bool take_entry(dos::DIR* d) {
    if (d->dta[21] & 0x08) return false;
    dos::strlcpy(d->entry.d_name, reinterpret_cast<const char*>(d->dta + 30), sizeof d->entry.d_name);
    return true;
}

}  // namespace

namespace dos16 {

void flush_streams() {
    for (auto& f : streams)
        if (f.open) flush_stream(&f);
}

}  // namespace dos16

namespace dos {

FILE* fopen(const char* path, const char* mode) {
    if (!path || !mode || !*path) return nullptr;
    bool writing = mode[0] == 'w';
    if (!writing && mode[0] != 'r') return nullptr;
    FILE* f = nullptr;
    for (auto& s : streams)
        if (!s.open) {
            f = &s;
            break;
        }
    if (!f) return nullptr;
    Regs r;
    // Create or empty; create only a new file (DOS 3 on); open to read.
    r.ax = writing ? (strchr(mode, 'x') ? 0x5B00 : 0x3C00) : 0x3D00;
    r.cx = 0;
    r.dx = dos16::off(path);
    if (dos16::int21(r)) return nullptr;
    *f = FILE{};
    f->open = true;
    f->writing = writing;
    f->text = !strchr(mode, 'b');
    f->handle = r.ax;
    return f;
}

char* fgets(char* buf, int n, FILE* stream) {
    if (!known(stream) || stream->writing || n <= 0 || stream->error) return nullptr;
    // The bytes get_byte would give, taken straight from the block: the
    // scans read every line of a file this way, and a call per byte was
    // most of their time on a 386.
    char* out = buf;
    char* const out_end = buf + n - 1;
    bool line_end = false;
    while (!line_end && out < out_end && fill(stream)) {
        const char* p = stream->buf + stream->pos;
        std::uint16_t left = static_cast<std::uint16_t>(stream->len - stream->pos);
        std::uint16_t room = static_cast<std::uint16_t>(out_end - out);
        const char* const end = p + (left < room ? left : room);  // a skipped CR only leaves room
        while (p < end) {
            char c = *p++;
            if (stream->text && static_cast<unsigned char>(c) <= 0x1A) {
                if (c == '\r') continue;
                if (c == 0x1A) {
                    stream->eof = true;
                    line_end = true;
                    break;
                }
            }
            *out++ = c;
            if (c == '\n') {
                line_end = true;
                break;
            }
        }
        stream->pos = static_cast<std::uint16_t>(p - stream->buf);
    }
    if (out == buf || stream->error) return nullptr;
    *out = 0;
    return buf;
}

int fgetc(FILE* stream) {
    if (!known(stream) || stream->writing) return -1;
    return get_byte(stream);
}

int fputs(const char* text, FILE* stream) {
    if (!known(stream) || !stream->writing) return -1;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' && stream->text) put_byte(stream, '\r');
        put_byte(stream, *p);
    }
    return stream->error ? -1 : 0;
}

int fprintf(FILE* stream, const char* format, ...) {
    static char line[512];
    std::va_list ap;
    va_start(ap, format);
    int n = vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    return fputs(line, stream) < 0 ? -1 : n;
}

void rewind(FILE* stream) {
    if (!known(stream)) return;
    if (stream->writing) write_raw(stream);
    Regs r;
    r.ax = 0x4200;  // seek from the start
    r.bx = stream->handle;
    dos16::int21(r);
    stream->pos = stream->len = 0;
    stream->eof = false;
    if (!stream->writing) stream->error = false;
}

int ferror(FILE* stream) { return known(stream) && stream->error ? 1 : 0; }

int fclose(FILE* stream) {
    if (!known(stream)) return 0;  // null, or closed already
    int r = flush_stream(stream);
    Regs c;
    c.ax = 0x3E00;
    c.bx = stream->handle;
    bool failed = dos16::int21(c) || r != 0 || stream->error;
    stream->open = false;
    return failed ? -1 : 0;
}

int flushall() {
    int count = 0;
    bool failed = false;
    for (auto& f : streams)
        if (f.open) {
            if (flush_stream(&f)) failed = true;
            ++count;
        }
    return failed ? -1 : count;
}

int remove(const char* path) {
    Regs r;
    r.ax = 0x4100;
    r.dx = dos16::off(path);
    return dos16::int21(r) ? -1 : 0;
}

int rename(const char* from, const char* to) {
    Regs r;
    r.ax = 0x5600;
    r.dx = dos16::off(from);
    r.di = dos16::off(to);  // ES:DI
    return dos16::int21(r) ? (r.ax ? r.ax : 1) : 0;
}

int _dos_getfileattr(const char* path, unsigned* attributes) {
    Regs r;
    r.ax = 0x4300;
    r.dx = dos16::off(path);
    if (dos16::int21(r)) return r.ax ? r.ax : 1;
    if (attributes) *attributes = r.cx;
    return 0;
}

DIR* opendir(const char* path) {
    if (!path) return nullptr;
    auto* d = static_cast<DIR*>(malloc(sizeof(DIR)));
    if (!d) return nullptr;
    *d = DIR{};
    std::size_t len = strlen(path);
    char last = len ? path[len - 1] : ':';
    if (strlcpy(d->pattern, path, sizeof d->pattern) >= sizeof d->pattern - 5) {
        free(d);
        return nullptr;
    }
    if (last != ':' && last != '\\' && last != '/') strlcat(d->pattern, "\\", sizeof d->pattern);
    strlcat(d->pattern, "*.*", sizeof d->pattern);
    // An empty disk gives null, not an empty listing.
    bool found = find(d, true);
    while (found && !take_entry(d)) found = find(d, false);
    if (!found) {
        free(d);
        return nullptr;
    }
    d->have_first = true;
    return d;
}

dirent* readdir(DIR* dir) {
    if (!dir) return nullptr;
    if (dir->have_first) {
        dir->have_first = false;
        return &dir->entry;
    }
    while (find(dir, false))
        if (take_entry(dir)) return &dir->entry;
    return nullptr;
}

void rewinddir(DIR* dir) {
    if (!dir) return;
    bool found = find(dir, true);
    while (found && !take_entry(dir)) found = find(dir, false);
    dir->have_first = found;
}

void closedir(DIR* dir) { free(dir); }

// DOS reports a disk it cannot read as it reports a blank one; telling them
// apart would take absolute sector reads.
int foreign_disk(char) { return 0; }

int read_volume(char drive) {
    Regs r;
    r.ax = 0x3600;  // free space: DOS reads the volume to answer
    r.dx = static_cast<std::uint16_t>(toupper(drive) - 'A' + 1);
    dos16::int21(r);
    return r.ax == 0xFFFF ? 15 : 0;
}

[[noreturn]] void exit(int status) {
    for (auto& f : streams) fclose(&f);
    dos16::Regs r;
    r.ax = static_cast<std::uint16_t>(0x4C00 | (status & 0xFF));
    dos16::int21(r);
    for (;;) {}
}

}  // namespace dos
