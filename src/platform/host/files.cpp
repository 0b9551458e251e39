// Text and binary streams, listing, attributes and deletion over the drives.
// A stream being read goes through a bounded buffer, whatever the file's
// size; a stream being written (the program's own small files) is held in
// memory and written whole when flushed.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/os/os.h"

namespace dos {

namespace {
constexpr std::size_t BUFFER_SIZE = 4096;
}

struct FILE {
    char letter = 'C';
    host::DosPath path;
    bool writing = false;
    bool text = true;
    bool dirty = false;
    bool error = false;
    bool ended = false;    // read: the file's end or a text-mode Ctrl-Z reached
    bool ctrl_z = false;   // read: the buffered bytes end where a Ctrl-Z was
    bool at_start = true;  // read: nothing read since the open or the last rewind
    // read: a file that one buffer held whole stays there, and a rewind
    // replays it instead of reading the file again (the scans rewind often).
    int fills = 0;       // reads that gave bytes since the open or the last rewind
    bool whole = false;  // buf holds all the file gives: whole_len bytes
    std::size_t whole_len = 0;
    bool replaying = false;  // the file ends where the buffer does
    std::string data;        // write: the file as on disk
    std::unique_ptr<host::Reader> reader;
    std::unique_ptr<char[]> buf;   // read: BUFFER_SIZE bytes (a stream being written has none)
    std::size_t pos = 0, len = 0;  // read: next byte and bytes in buf
};

struct DIR {
    std::vector<std::string> names;
    std::size_t next = 0;
    dirent entry{};
};

namespace {

std::list<FILE*>& open_streams() {
    static std::list<FILE*> streams;
    return streams;
}

// Drops the carriage returns from n bytes; their new count.
std::size_t drop_cr(char* b, std::size_t n) {
    auto* cr = static_cast<char*>(std::memchr(b, '\r', n));
    if (!cr) return n;
    std::size_t w = static_cast<std::size_t>(cr - b), r = w + 1;
    while (r < n) {
        auto* next = static_cast<char*>(std::memchr(b + r, '\r', n - r));
        std::size_t k = next ? static_cast<std::size_t>(next - (b + r)) : n - r;
        std::memmove(b + w, b + r, k);
        w += k;
        r += k + 1;
    }
    return w;
}

// Reads the next bytes into the buffer; false at the end or on an error.
// Text mode is done here, once per buffer, so the byte and line paths only
// copy: carriage returns dropped, nothing from the first Ctrl-Z on.
bool refill(FILE* f) {
    for (;;) {
        if (f->ended || f->error) return false;
        if (f->ctrl_z || f->replaying) {
            f->ended = true;
            return false;
        }
        long n = 0;
        f->at_start = false;
        int r = host::access(f->letter, [&] {
            n = f->reader->read(f->buf.get(), BUFFER_SIZE);
            return n < 0 ? static_cast<int>(-n) : 0;
        });
        if (r) {
            f->error = true;
            return false;
        }
        f->pos = 0;
        if (n == 0) {
            // The one fill before, if any, is still in the buffer.
            if (f->fills <= 1) {
                f->whole = true;
                f->whole_len = f->fills ? f->len : 0;
            }
            f->len = 0;
            f->ended = true;
            return false;
        }
        ++f->fills;
        f->len = static_cast<std::size_t>(n);
        if (!f->text) return true;
        if (auto* z = static_cast<char*>(std::memchr(f->buf.get(), 0x1A, f->len))) {
            f->len = static_cast<std::size_t>(z - f->buf.get());
            f->ctrl_z = true;
        }
        f->len = drop_cr(f->buf.get(), f->len);
        if (f->ctrl_z && f->fills == 1) {
            f->whole = true;
            f->whole_len = f->len;
        }
        if (f->len) return true;
    }
}

// The next byte as the program sees it, or -1.
inline int next_byte(FILE* f) {
    if (f->pos >= f->len && !refill(f)) return -1;
    return static_cast<unsigned char>(f->buf[f->pos++]);
}

int flush_stream(FILE* f) {
    if (!f->writing || !f->dirty) return 0;
    host::Drive* d = host::drive(f->letter);
    int r = d ? host::access(f->letter, [&] { return d->write_file(f->path, f->data); }) : host::E_PATH_NOT_FOUND;
    if (r) {
        f->error = true;
        return -1;
    }
    f->dirty = false;
    host::forget_whole_files(f->letter, &f->path);
    return 0;
}

}  // namespace

FILE* fopen(const char* path, const char* mode) {
    auto* f = new FILE;
    if (!host::resolve(path, f->letter, f->path) || f->path.empty() || !mode) {
        delete f;
        return nullptr;
    }
    f->writing = mode[0] == 'w' || mode[0] == 'a';
    f->text = !strchr(mode, 'b');
    host::Drive* d = host::drive(f->letter);
    int r = host::E_PATH_NOT_FOUND;
    if (d && mode[0] == 'r') {
        f->buf.reset(new char[BUFFER_SIZE]);
        r = host::access(f->letter, [&] { return d->open_file(f->path, f->reader); });
    } else if (d && mode[0] == 'w' && strchr(mode, 'x')) {
        r = host::access(f->letter, [&] { return d->create_new_file(f->path); });
    } else if (d && mode[0] == 'w') {
        r = host::access(f->letter, [&] { return d->write_file(f->path, std::string()); });
    }
    if (r) {
        delete f;
        return nullptr;
    }
    open_streams().push_back(f);
    return f;
}

char* fgets(char* buf, int n, FILE* stream) {
    if (!stream || stream->writing || n <= 0 || stream->error) return nullptr;
    const std::size_t room = static_cast<std::size_t>(n) - 1;
    std::size_t i = 0;
    while (i < room) {
        if (stream->pos >= stream->len && !refill(stream)) break;
        const char* p = stream->buf.get() + stream->pos;
        std::size_t k = std::min(stream->len - stream->pos, room - i);
        const void* nl = std::memchr(p, '\n', k);
        std::size_t j = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - p) + 1 : k;
        std::memcpy(buf + i, p, j);
        i += j;
        stream->pos += j;
        if (nl) break;
    }
    if (i == 0 || stream->error) return nullptr;
    buf[i] = 0;
    return buf;
}

int fgetc(FILE* stream) {
    if (!stream || stream->writing) return -1;
    return next_byte(stream);
}

int fputs(const char* text, FILE* stream) {
    if (!stream || !stream->writing) return -1;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n' && stream->text) stream->data += '\r';
        stream->data += *p;
    }
    stream->dirty = true;
    return 0;
}

int fprintf(FILE* stream, const char* format, ...) {
    std::va_list ap;
    va_start(ap, format);
    std::string text = host::vformat(format, ap);
    va_end(ap);
    return fputs(text.c_str(), stream) < 0 ? -1 : static_cast<int>(text.size());
}

void rewind(FILE* stream) {
    if (!stream || stream->writing) return;
    // The scans of a held file rewind it again and again without reading:
    // a file still at its start needs no seek.
    if (stream->at_start) return;
    stream->pos = stream->len = 0;
    stream->ended = stream->ctrl_z = false;
    stream->replaying = stream->whole && !stream->error;
    if (stream->replaying) {
        stream->len = stream->whole_len;
        return;
    }
    stream->fills = 0;
    stream->error = host::access(stream->letter, [&] { return stream->reader->rewind(); }) != 0;
    stream->at_start = !stream->error;
}

int ferror(FILE* stream) { return stream && stream->error ? 1 : 0; }

int fclose(FILE* stream) {
    if (!stream) return 0;
    auto& streams = open_streams();
    bool known = false;
    for (auto it = streams.begin(); it != streams.end(); ++it)
        if (*it == stream) {
            streams.erase(it);
            known = true;
            break;
        }
    if (!known) return 0;  // closed already
    int r = flush_stream(stream);
    bool failed = r != 0 || stream->error;
    delete stream;
    return failed ? -1 : 0;
}

int flushall() {
    int count = 0;
    bool failed = false;
    for (FILE* f : open_streams()) {
        if (flush_stream(f)) failed = true;
        ++count;
    }
    return failed ? -1 : count;
}

int remove(const char* path) {
    char letter;
    host::DosPath p;
    if (!host::resolve(path, letter, p) || p.empty()) return -1;
    host::Drive* d = host::drive(letter);
    if (!d) return -1;
    return host::access(letter, [&] { return d->remove_file(p); }) ? -1 : 0;
}

int rename(const char* from, const char* to) {
    char from_letter, to_letter;
    host::DosPath f, t;
    if (!host::resolve(from, from_letter, f) || !host::resolve(to, to_letter, t) || f.empty() || t.empty())
        return host::E_PATH_NOT_FOUND;
    if (from_letter != to_letter) return 17;  // not the same device
    host::Drive* d = host::drive(from_letter);
    if (!d) return 15;
    return host::access(from_letter, [&] { return d->rename_file(f, t); });
}

int _dos_getfileattr(const char* path, unsigned* attributes) {
    char letter;
    host::DosPath p;
    if (!host::resolve(path, letter, p)) return host::E_PATH_NOT_FOUND;
    host::Drive* d = host::drive(letter);
    if (!d) return 15;  // invalid drive
    unsigned attr = 0;
    int r = host::access(letter, [&] { return d->get_attributes(p, attr); });
    if (r) return r & 0xFF ? r & 0xFF : r;
    if (attributes) *attributes = attr;
    return 0;
}

int read_volume(char drive) {
    char letter = static_cast<char>(toupper(drive));
    host::Drive* d = host::drive(letter);
    if (!d) return 15;  // invalid drive
    std::vector<host::DirEntry> entries;
    int r = host::access(letter, [&] { return d->list({}, entries); });
    return r & 0xFF ? r & 0xFF : r;
}

DIR* opendir(const char* path) {
    char letter;
    host::DosPath p;
    if (!host::resolve(path, letter, p)) return nullptr;
    host::Drive* d = host::drive(letter);
    if (!d) return nullptr;
    std::vector<host::DirEntry> entries;
    if (host::access(letter, [&] { return d->list(p, entries); })) return nullptr;
    auto* dir = new DIR;
    for (const auto& e : entries)
        if (!(e.attributes & host::A_LABEL)) dir->names.push_back(e.name.substr(0, 12));
    if (dir->names.empty()) {  // the first search found nothing
        delete dir;
        return nullptr;
    }
    return dir;
}

dirent* readdir(DIR* dir) {
    if (!dir || dir->next >= dir->names.size()) return nullptr;
    strlcpy(dir->entry.d_name, dir->names[dir->next++].c_str(), sizeof dir->entry.d_name);
    return &dir->entry;
}

void rewinddir(DIR* dir) {
    if (dir) dir->next = 0;
}

void closedir(DIR* dir) { delete dir; }

// Each block carries its size ahead of it, so that a freed block is given
// back to the cap as DOS gives back freed memory.
namespace {
constexpr std::size_t BLOCK_HEADER = alignof(std::max_align_t);
long heap_used = 0;
}  // namespace

void* malloc(std::size_t size) {
    // QUILLBOOT_HEAP_LIMIT caps the heap, as a small DOS memory would.
    static long limit = [] {
        const char* s = os::getenv("QUILLBOOT_HEAP_LIMIT");
        return s && *s ? std::atol(s) : -1L;
    }();
    if (limit >= 0 && heap_used + static_cast<long>(size) > limit) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(size + BLOCK_HEADER));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    heap_used += static_cast<long>(size);
    return block + BLOCK_HEADER;
}

void free(void* block) {
    if (!block) return;
    unsigned char* start = static_cast<unsigned char*>(block) - BLOCK_HEADER;
    std::size_t size = 0;
    std::memcpy(&size, start, sizeof size);
    heap_used -= static_cast<long>(size);
    std::free(start);
}

// Spare memory is the host's heap too, under the same cap.
struct Spare {
    std::uint32_t size;
    unsigned char* bytes;
};

Spare* spare_alloc(std::uint32_t size) {
    void* bytes = size ? malloc(size) : nullptr;
    if (!bytes) return nullptr;
    return new Spare{size, static_cast<unsigned char*>(bytes)};
}

void spare_free(Spare* block) {
    if (!block) return;
    free(block->bytes);
    delete block;
}

void spare_put(Spare* block, std::uint32_t at, const void* src, std::size_t n) {
    if (!block || at > block->size || n > block->size - at) std::abort();  // a fault of the caller's
    std::memcpy(block->bytes + at, src, n);
}

void spare_get(Spare* block, std::uint32_t at, void* dst, std::size_t n) {
    if (!block || at > block->size || n > block->size - at) std::abort();
    std::memcpy(dst, block->bytes + at, n);
}

[[noreturn]] void exit(int status) {
    for (FILE* f : open_streams()) flush_stream(f);
    while (!open_streams().empty()) fclose(open_streams().front());
    host::console_restore();
    std::fflush(stdout);
    os::release_drive_locks();
    std::_Exit(status);
}

}  // namespace dos

namespace host {

int flush_all_streams() { return dos::flushall() < 0 ? -1 : 0; }

void forget_whole_files(char letter, const DosPath* path) {
    for (dos::FILE* f : dos::open_streams())
        if (!path || (f->letter == letter && f->path == *path)) {
            f->whole = false;  // a replay under way ends with the buffer; the next rewind reads
        }
}

}  // namespace host
