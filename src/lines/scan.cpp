// Line tests and the shared keyword look-up of the configuration files.
#include "lines/lines.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The two scanned files of a pass, each in one block of memory: for every
// piece a record of a mask of the character pairs in it (four words), its
// length (one byte: at most 127), its text and a zero, padded to an even
// size.
struct Held {
    dos::FILE* stream;
    char* memory;
    std::size_t pieces;
};
constexpr int MAX_HELD = 2;
constexpr std::size_t MASK_WORDS = 4;
constexpr std::size_t MASK_BYTES = MASK_WORDS * sizeof(std::uint16_t);
Held held[MAX_HELD];

const Held* find_held(dos::FILE* stream) {
    for (const Held& h : held)
        if (h.memory && h.stream == stream) return &h;
    return nullptr;
}

// Two neighbouring characters a, b set bit ((a << 3) ^ b) & 63: every pair
// of a keyword has its bit set in each line that holds the keyword. Pairs
// tell lines apart far better than single characters, so fewer lines
// reach the keyword search.
void add_to_mask(std::uint16_t* mask, const char* text) {
    if (!*text) return;
    unsigned prev = static_cast<unsigned char>(*text);
    for (const char* p = text + 1; *p; ++p) {
        unsigned c = static_cast<unsigned char>(*p);
        unsigned bit = ((prev << 3u) ^ c) & 63u;
        mask[bit >> 4] |= static_cast<std::uint16_t>(1u << (bit & 15u));
        prev = c;
    }
}

std::size_t record_size(std::size_t len) { return MASK_BYTES + ((len + 3) & ~std::size_t{1}); }

// Reads the stream's pieces from its start: counts them and the bytes they
// take held (memory null), or stores them upper-cased in memory. False when
// the file cannot be read or the pieces take more than room bytes.
bool read_pieces(dos::FILE* stream, char* memory, std::size_t room, std::size_t& used, std::size_t& pieces) {
    char line[LINE_SIZE];
    used = pieces = 0;
    dos::rewind(stream);
    while (dos::fgets(line, LINE_SIZE, stream)) {
        std::size_t len = dos::strlen(line);
        std::size_t size = record_size(len);
        if (size > room - used) return false;
        if (memory) {
            char* record = memory + used;
            auto* mask = reinterpret_cast<std::uint16_t*>(record);
            for (std::size_t i = 0; i < MASK_WORDS; ++i) mask[i] = 0;
            add_to_mask(mask, dos::strupr(line));
            record[MASK_BYTES] = static_cast<char>(len);
            char* text = record + MASK_BYTES + 1;
            for (std::size_t i = 0; i <= len; ++i) text[i] = line[i];  // len < LINE_SIZE
        }
        used += size;
        ++pieces;
    }
    return !dos::ferror(stream);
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

bool full_line_test(const char* line) { return basic_line_test(line) && line[0] != '[' && !dos::strstr(line, "MENU"); }

bool passes_line_test(LineTest test, const char* line) {
    switch (test) {
    case LineTest::Basic: return basic_line_test(line);
    case LineTest::Full: return full_line_test(line);
    case LineTest::None: break;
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
        if (!h.memory) slot = &h;
    std::size_t bytes, pieces, stored, again;
    char* memory = nullptr;
    if (slot && read_pieces(stream, nullptr, MAX_HELD_BYTES, bytes, pieces))
        memory = static_cast<char*>(dos::malloc(bytes ? bytes : 1));
    // Read again into the memory: the same pieces, or nothing is held.
    bool same = memory && read_pieces(stream, memory, bytes, stored, again) && stored == bytes && again == pieces;
    dos::rewind(stream);
    if (!same) {
        dos::free(memory);
        return false;
    }
    *slot = Held{stream, memory, pieces};
    return true;
}

void forget_scan_files() {
    for (Held& h : held) {
        dos::free(h.memory);
        h = Held{};
    }
}

ScanLines::ScanLines(dos::FILE* stream, const char* keyword) : stream_(stream) {
    if (const Held* h = find_held(stream)) {
        held_ = h->memory;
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
        const auto* mask = reinterpret_cast<const std::uint16_t*>(held_);
        const char* piece = held_ + MASK_BYTES + 1;
        held_ += record_size(static_cast<unsigned char>(held_[MASK_BYTES]));
        if ((mask[0] & want_[0]) == want_[0] && (mask[1] & want_[1]) == want_[1] && (mask[2] & want_[2]) == want_[2] &&
            (mask[3] & want_[3]) == want_[3])
            return piece;
    }
    return nullptr;
}
