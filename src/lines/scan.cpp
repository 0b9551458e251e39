// Line tests and the shared keyword look-up of the configuration files.
#include "lines/lines.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The two scanned files of a pass: for each piece a mask of the characters
// in it (two words), then each piece as its length (one byte: at most
// 127), its text and a zero.
struct Held {
    dos::FILE* stream;
    std::uint32_t* masks;  // the start of the memory; the text follows
    const char* text;
    std::size_t pieces;
};
constexpr int MAX_HELD = 2;
constexpr std::size_t MASK_BYTES = 2 * sizeof(std::uint32_t);
Held held[MAX_HELD];

const Held* find_held(dos::FILE* stream) {
    for (const Held& h : held)
        if (h.masks && h.stream == stream) return &h;
    return nullptr;
}

// Character c sets bit c & 63: a keyword character's bit is set in every
// line that holds the character.
void add_to_mask(std::uint32_t* mask, const char* text) {
    for (; *text; ++text) {
        unsigned bit = static_cast<unsigned char>(*text) & 63u;
        mask[bit >> 5] |= std::uint32_t{1} << (bit & 31u);
    }
}

// The bytes the pieces of the stream take held, or 0 when they are too many
// or the file cannot be read. Counts the pieces too.
std::size_t held_size(dos::FILE* stream, std::size_t& pieces) {
    char line[LINE_SIZE];
    std::size_t bytes = 0;
    pieces = 0;
    dos::rewind(stream);
    while (dos::fgets(line, LINE_SIZE, stream)) {
        bytes += MASK_BYTES + dos::strlen(line) + 2;
        if (bytes > MAX_HELD_BYTES) return 0;
        ++pieces;
    }
    return dos::ferror(stream) ? 0 : bytes + 1;
}

}  // namespace

bool echo_line(const char* line) {
    while (is_blank(*line)) ++line;
    if (*line == '@') {
        ++line;
        while (is_blank(*line)) ++line;
    }
    if (dos::strncmp(line, "ECHO", 4) != 0) return false;
    char next = line[4];
    return is_blank(next) || next == '.' || next == ':' || next == '\n' || next == '\r' || next == 0;
}

bool basic_line_test(const char* line) {
    return dos::strncmp(line, "REM", 3) != 0 && line[0] != ':' && !echo_line(line);
}

bool full_line_test(const char* line) {
    return basic_line_test(line) && line[0] != '[' && !dos::strstr(line, "MENU");
}

bool passes_line_test(LineTest test, const char* line) {
    switch (test) {
    case LineTest::Basic:
        return basic_line_test(line);
    case LineTest::Full:
        return full_line_test(line);
    case LineTest::None:
        break;
    }
    return true;
}

std::int16_t get_standard_string(dos::FILE* stream, const char* keyword, char* dest) {
    std::int16_t picked = 0;
    dest[0] = 0;
    first_match_scan(stream, keyword, LineTest::Full, no_extra, [&](const char* line) {
        dos::strlcpy(dest, line, LINE_SIZE);
        picked = 1;
    });
    return picked;
}

void write_line(dos::FILE* stream, const char* line) {
    dos::fputs(line, stream);
    std::size_t n = dos::strlen(line);
    if (n == 0 || line[n - 1] != '\n') dos::fputs("\n", stream);
}

bool hold_scan_file(dos::FILE* stream) {
    if (!stream || find_held(stream)) return stream != nullptr;
    Held* slot = nullptr;
    for (Held& h : held)
        if (!h.masks) slot = &h;
    if (!slot) return false;
    std::size_t pieces;
    std::size_t bytes = held_size(stream, pieces);
    auto* masks = bytes ? static_cast<std::uint32_t*>(dos::malloc(bytes)) : nullptr;
    if (!masks) {
        dos::rewind(stream);
        return false;
    }
    // Read again into the memory; the same pieces, or nothing is held.
    char* text = reinterpret_cast<char*>(masks + 2 * pieces);
    std::size_t room = bytes - pieces * MASK_BYTES;
    char line[LINE_SIZE];
    std::size_t used = 0;
    std::size_t n = 0;
    dos::rewind(stream);
    while (n < pieces && dos::fgets(line, LINE_SIZE, stream)) {
        std::size_t len = dos::strlen(line);
        if (used + len + 2 >= room) break;
        dos::strupr(line);
        masks[2 * n] = masks[2 * n + 1] = 0;
        add_to_mask(masks + 2 * n, line);
        text[used] = static_cast<char>(len);
        dos::strlcpy(text + used + 1, line, len + 1);
        used += len + 2;
        ++n;
    }
    bool same = n == pieces && used + 1 == room && !dos::ferror(stream) && !dos::fgets(line, LINE_SIZE, stream);
    dos::rewind(stream);
    if (!same) {
        dos::free(masks);
        return false;
    }
    *slot = Held{stream, masks, text, pieces};
    return true;
}

void forget_scan_files() {
    for (Held& h : held) {
        dos::free(h.masks);
        h = Held{};
    }
}

ScanLines::ScanLines(dos::FILE* stream, const char* keyword) : stream_(stream) {
    if (const Held* h = find_held(stream)) {
        held_ = h->text;
        mask_ = h->masks;
        left_ = h->pieces;
        add_to_mask(want_, keyword);
    } else {
        dos::rewind(stream);
    }
}

const char* ScanLines::next(char* buf) {
    if (!held_) {
        if (!dos::fgets(buf, LINE_SIZE, stream_)) return nullptr;
        return dos::strupr(buf);
    }
    while (left_) {
        --left_;
        const char* piece = held_ + 1;
        held_ += static_cast<unsigned char>(held_[0]) + 2;  // length, text, zero
        const std::uint32_t* mask = mask_;
        mask_ += 2;
        if ((mask[0] & want_[0]) == want_[0] && (mask[1] & want_[1]) == want_[1]) return piece;
    }
    return nullptr;
}
