#include "run/dedupe.h"

#include <cstdint>

#include "platform/dos.h"

// A physical line is read in pieces of up to 127 characters; it is only
// ever a repeat of an earlier whole line. The lines are held outside the
// program's own small heap (on DOS the memory beyond its 64 KB segment):
// an open-addressed table of (hash, place) pairs, then each kept line as
// its length and text. The memory needed is counted in a first read, for
// the case where no line repeats, so a file too big fails before anything
// is written.

namespace {

constexpr std::size_t PIECE = 128;
constexpr std::uint32_t SLOT = 8;    // hash, place of the line (0: free)
constexpr std::uint32_t HEADER = 4;  // a held line's length
constexpr std::uint32_t MAX_HELD = 0x7FFFFFF0u;

struct LineReader {
    explicit LineReader(dos::FILE* stream) : in(stream) {}
    dos::FILE* in;
    char piece[PIECE];
    std::size_t len = 0;  // of the piece's text
    bool last = false;    // the piece ends its line

    // The next piece of the file; false at its end.
    bool first_piece() {
        if (!dos::fgets(piece, sizeof piece, in)) return false;
        measure();
        return true;
    }
    // The line's next piece; false when the line has ended.
    bool next_piece() {
        if (last || !dos::fgets(piece, sizeof piece, in)) return false;
        measure();
        return true;
    }
    void measure() {
        len = dos::strlen(piece);
        last = len == 0 || piece[len - 1] == '\n' || len < sizeof piece - 1;
    }
};

bool add(std::uint32_t& total, std::uint32_t n) {
    if (n > MAX_HELD - total) return false;
    total += n;
    return true;
}

// The lines and bytes a read of the whole file finds; false when more than
// could ever be held.
bool measure_file(dos::FILE* in, std::uint32_t& lines, std::uint32_t& bytes) {
    LineReader r(in);
    lines = bytes = 0;
    while (r.first_piece()) {
        if (!add(lines, 1) || !add(bytes, HEADER)) return false;
        do {
            if (!add(bytes, static_cast<std::uint32_t>(r.len))) return false;
        } while (r.next_piece());
    }
    return true;
}

std::uint32_t get32(dos::Spare* s, std::uint32_t at) {
    std::uint32_t v = 0;
    dos::spare_get(s, at, &v, sizeof v);
    return v;
}

void put32(dos::Spare* s, std::uint32_t at, std::uint32_t v) { dos::spare_put(s, at, &v, sizeof v); }

// Same length and text: the two held lines at a and b.
bool same_line(dos::Spare* s, std::uint32_t a, std::uint32_t b) {
    std::uint32_t len = get32(s, a);
    if (get32(s, b) != len) return false;
    char x[PIECE], y[PIECE];
    for (std::uint32_t done = 0; done < len;) {
        std::uint32_t n = len - done < PIECE ? len - done : PIECE;
        dos::spare_get(s, a + HEADER + done, x, n);
        dos::spare_get(s, b + HEADER + done, y, n);
        for (std::uint32_t i = 0; i < n; ++i)
            if (x[i] != y[i]) return false;
        done += n;
    }
    return true;
}

// Writes the held line at `at` in pieces.
void write_line(dos::Spare* s, std::uint32_t at, dos::FILE* out) {
    std::uint32_t len = get32(s, at);
    char text[PIECE];
    for (std::uint32_t done = 0; done < len;) {
        std::uint32_t n = len - done < PIECE - 1 ? len - done : PIECE - 1;
        dos::spare_get(s, at + HEADER + done, text, n);
        text[n] = 0;
        dos::fputs(text, out);
        done += n;
    }
}

// Copies every line that is no repeat from in to out. False when the file
// holds more than was measured.
bool copy_kept(dos::FILE* in, dos::FILE* out, dos::Spare* s, std::uint32_t lines, std::uint32_t slots,
               std::uint32_t size) {
    LineReader r(in);
    std::uint32_t end = slots * SLOT;  // where the next line is held
    while (r.first_piece()) {
        if (lines-- == 0) return false;  // a line more: the table could fill
        std::uint32_t len = 0;
        std::uint32_t hash = 5381;
        do {
            if (end > size || size - end < HEADER + len + static_cast<std::uint32_t>(r.len)) return false;
            dos::spare_put(s, end + HEADER + len, r.piece, r.len);
            for (std::size_t i = 0; i < r.len; ++i) hash = hash * 33u + static_cast<unsigned char>(r.piece[i]);
            len += static_cast<std::uint32_t>(r.len);
        } while (r.next_piece());
        put32(s, end, len);
        std::uint32_t slot = hash & (slots - 1);
        for (;;) {
            std::uint32_t at = get32(s, slot * SLOT + 4);
            if (at == 0) {  // a new text: kept
                put32(s, slot * SLOT, hash);
                put32(s, slot * SLOT + 4, end);
                write_line(s, end, out);
                end += HEADER + len;
                break;
            }
            if (get32(s, slot * SLOT) == hash && same_line(s, at, end)) break;  // a repeat
            slot = (slot + 1) & (slots - 1);
        }
    }
    return true;
}

// A new file under a name that is nobody's; null when none could be made.
dos::FILE* create_tmp(const char* const* names, std::size_t count, const char*& in_use) {
    for (std::size_t i = 0; i < count; ++i) {
        if (dos::FILE* f = dos::fopen(names[i], "wx")) {
            in_use = names[i];
            return f;
        }
    }
    return nullptr;
}

// What cleaning the open file takes: its lines, the table's slots and the
// spare memory. False when the file holds more than could ever be held.
bool size_up(dos::FILE* in, std::uint32_t& lines, std::uint32_t& slots, std::uint32_t& size, std::uint32_t& bytes) {
    bool fits = measure_file(in, lines, bytes);
    // Twice as many slots as lines: short probes.
    slots = 1;
    while (fits && slots < 2 * lines) {
        if (slots > MAX_HELD / SLOT / 2) fits = false;
        slots <<= 1;
    }
    size = 0;
    return fits && add(size, slots * SLOT) && add(size, bytes);
}

}  // namespace

Dedupe cleaning_needs(const char* path, CleaningNeeds& needs) {
    needs = CleaningNeeds{};
    dos::FILE* in = dos::fopen(path, "rt");
    if (!in) return Dedupe::Failed;
    std::uint32_t lines = 0, slots = 0, size = 0, bytes = 0;
    bool fits = size_up(in, lines, slots, size, bytes) && !dos::ferror(in);
    dos::fclose(in);
    if (!fits) return Dedupe::NoMemory;
    if (lines == 0) return Dedupe::Empty;
    needs.memory = size;
    // The text held, less the length words, and a carriage return for
    // each line at most: no more than the cleaned file takes on the disk.
    needs.disk = bytes - lines * HEADER;
    if (!add(needs.disk, lines)) return Dedupe::NoMemory;
    return Dedupe::Done;
}

bool claim_tmp(const char* const* tmp_names, std::size_t tmp_count, std::uint32_t bytes, const char*& tmp_in_use) {
    dos::FILE* out = create_tmp(tmp_names, tmp_count, tmp_in_use);
    if (!out) return false;
    char fill[PIECE];
    for (std::size_t i = 0; i < sizeof fill - 1; ++i) fill[i] = 'x';
    fill[sizeof fill - 1] = 0;
    for (std::uint32_t left = bytes; left > 0;) {
        std::uint32_t n = left < sizeof fill - 1 ? left : sizeof fill - 1;
        dos::fputs(fill + (sizeof fill - 1 - n), out);
        left -= n;
    }
    bool ok = !dos::ferror(out);
    if (dos::fclose(out) != 0) ok = false;
    return ok;
}

Dedupe remove_repeated_lines(const char* path, const char* const* tmp_names, std::size_t tmp_count,
                             const char*& tmp_in_use) {
    dos::FILE* in = dos::fopen(path, "rt");
    if (!in) return Dedupe::Failed;
    std::uint32_t lines = 0, slots = 0, size = 0, bytes = 0;
    bool fits = size_up(in, lines, slots, size, bytes);
    if (fits && lines == 0) {
        dos::fclose(in);
        return Dedupe::Empty;
    }
    dos::Spare* held = fits ? dos::spare_alloc(size) : nullptr;
    if (!held) {
        dos::fclose(in);
        return Dedupe::NoMemory;
    }
    static const char zeros[64] = {};
    for (std::uint32_t at = 0; at < slots * SLOT; at += sizeof zeros) {
        std::uint32_t n = slots * SLOT - at < sizeof zeros ? slots * SLOT - at : sizeof zeros;
        dos::spare_put(held, at, zeros, n);
    }

    // A file claimed beforehand is ours to overwrite.
    dos::FILE* out = tmp_in_use ? dos::fopen(tmp_in_use, "wt") : create_tmp(tmp_names, tmp_count, tmp_in_use);
    if (!out) {
        dos::spare_free(held);
        dos::fclose(in);
        return Dedupe::Failed;
    }
    dos::rewind(in);
    bool whole = copy_kept(in, out, held, lines, slots, size) && !dos::ferror(in);
    dos::spare_free(held);
    dos::fclose(in);
    if (dos::ferror(out)) whole = false;
    if (dos::fclose(out) != 0) whole = false;
    if (!whole) return Dedupe::Failed;
    dos::remove(path);
    if (dos::rename(tmp_in_use, path) != 0) return Dedupe::Failed;
    tmp_in_use = nullptr;
    return Dedupe::Done;
}
