// Commands: a program found along the search path is started directly with
// EXEC, so its exit code is known; everything else goes through the
// interpreter named by COMSPEC with the tail "<switch>c <command>". The
// program's memory block is first shrunk to its one segment so the command
// has room.
#include "platform/dos.h"
#include "platform/dos16/dos16.h"

namespace {

struct [[gnu::packed]] ExecParams {
    std::uint16_t environment;  // 0: a copy of ours
    std::uint16_t tail_offset, tail_segment;
    std::uint16_t fcb1_offset, fcb1_segment;
    std::uint16_t fcb2_offset, fcb2_segment;
};

char switch_char() {
    dos16::Regs r;
    r.ax = 0x3700;  // DOS 2 to 4 tell it; later ones answer AL=FFh
    dos16::int21(r);
    char c = static_cast<char>(r.dx & 0xFF);
    return (r.ax & 0xFF) == 0 && c > ' ' && c < 0x7F ? c : '/';
}

// Count, the text (at most 126 characters), CR: 128 bytes.
char tail[128];
ExecParams params;
char fcb1[37], fcb2[37];

void give_back_memory() {
    dos16::Regs r;
    r.ax = 0x4A00;  // ES (our segment) keeps 64 KB, the rest goes back to DOS
    r.bx = 0x1000;
    dos16::int21(r);
}

void set_tail(const char* a, const char* b) {
    std::size_t n = 0;
    for (const char* p = a; *p && n < 126; ++p) tail[1 + n++] = *p;
    for (const char* p = b; *p && n < 126; ++p) tail[1 + n++] = *p;
    tail[0] = static_cast<char>(n);
    tail[1 + n] = '\r';
}

// Starts a program with the tail set; its exit code, or -1 when DOS could
// not start it. An end by Ctrl-C or a critical error counts as 255.
int exec(const char* path, bool parse_fcbs) {
    std::uint16_t seg = dos16::psp();
    params = ExecParams{0, dos16::off(tail), seg, 0x5C, seg, 0x6C, seg};
    if (parse_fcbs) {
        // The first two words of the tail as FCBs, as the interpreter fills
        // them for a program it starts.
        for (std::size_t i = 0; i < sizeof fcb1; ++i) fcb1[i] = fcb2[i] = 0;
        dos16::Regs r;
        r.ax = 0x2901;
        r.si = dos16::off(tail + 1);
        r.di = dos16::off(fcb1);
        dos16::int21(r);
        r.ax = 0x2901;
        r.di = dos16::off(fcb2);
        dos16::int21(r);
        params.fcb1_offset = dos16::off(fcb1);
        params.fcb2_offset = dos16::off(fcb2);
    }
    if (dos16_exec(path, &params)) return -1;
    dos16::Regs r;
    r.ax = 0x4D00;
    dos16::int21(r);
    std::uint16_t how = r.ax >> 8;  // 0 normal end, 3 stayed resident
    return how == 0 || how == 3 ? (r.ax & 0xFF) : 255;
}

int through_interpreter(const char* command) {
    if (!command || dos::strlen(command) > 123) return -1;
    char comspec[dos::MAXPATH + 1];
    if (!dos16::getenv("COMSPEC", comspec, sizeof comspec)) return -1;
    dos16::flush_streams();  // pending output goes out before the command
    give_back_memory();
    const char start[] = {switch_char(), 'c', ' ', 0};
    set_tail(start, command);
    return exec(comspec, false);
}

// Commands the interpreter holds itself: always there. One text, each
// name between blanks, costs less of the program's 64 KB than a table.
const char internal_commands[] =
    " BREAK CALL CD CHCP CHDIR CLS COPY CTTY DATE DEL DIR ECHO ERASE EXIT FOR GOTO IF LH LOADHIGH"
    " MD MKDIR PATH PAUSE PROMPT RD REM REN RENAME RMDIR SET SHIFT TIME TYPE VER VERIFY VOL ";

// A file (not a directory) of that name exists.
bool is_file(const char* path) {
    unsigned attributes = 0;
    return dos::_dos_getfileattr(path, &attributes) == 0 && !(attributes & 0x18);
}

constexpr std::size_t FOUND_SIZE = dos::MAXPATH + 14;

// dir (may be empty: the current directory) + name, tried as it is when
// it has an extension, else with .COM, .EXE and .BAT, as the shell does.
// The file found goes into found.
bool found_in(const char* dir, std::size_t dir_len, const char* name, bool has_ext, char* found) {
    static const char* const exts[] = {".COM", ".EXE", ".BAT"};
    if (dir_len + dos::strlen(name) + 6 > FOUND_SIZE) return false;
    for (std::size_t i = 0; i < dir_len; ++i) found[i] = dir[i];
    found[dir_len] = 0;
    if (dir_len && dir[dir_len - 1] != '\\' && dir[dir_len - 1] != ':') dos::strlcat(found, "\\", FOUND_SIZE);
    dos::strlcat(found, name, FOUND_SIZE);
    if (has_ext) return is_file(found);
    std::size_t base = dos::strlen(found);
    for (const char* ext : exts) {
        found[base] = 0;
        dos::strlcat(found, ext, FOUND_SIZE);
        if (is_file(found)) return true;
    }
    return false;
}

enum class Lookup { Internal, File, Missing };

// What the command's first word names, as the shell would look it up; a
// file found is named in found, and rest is set to what follows the word.
Lookup look_up(const char* command, char* found, const char** rest) {
    char blank_word[dos::MAXPATH + 3];  // " WORD " for the look-up among the interpreter's own
    char* word = blank_word + 1;
    std::size_t n = 0;
    const char* p = command;
    while (*p == ' ') ++p;
    while (*p && *p != ' ' && *p != '/' && n + 3 < sizeof blank_word) word[n++] = static_cast<char>(dos::toupper(*p++));
    *rest = p;
    if (!n) return Lookup::Internal;
    blank_word[0] = ' ';
    word[n] = ' ';
    word[n + 1] = 0;
    if (dos::strstr(internal_commands, blank_word)) return Lookup::Internal;
    word[n] = 0;
    const char* last = word;
    for (const char* q = word; *q; ++q)
        if (*q == '\\' || *q == ':') last = q + 1;
    bool has_ext = dos::strchr(last, '.') != nullptr;
    if (found_in("", 0, word, has_ext, found)) return Lookup::File;
    if (last != word) return Lookup::Missing;  // a path of its own
    // The whole PATH as DOS keeps it, whatever its length.
    std::uint16_t at = 0;
    if (!dos16::env_find("PATH", at)) return Lookup::Missing;
    std::uint16_t env = dos16::peekw(dos16::psp(), 0x2C);
    char dir[dos::MAXPATH + 1];
    for (;;) {
        std::size_t len = 0;
        bool too_long = false;
        char c;
        while ((c = static_cast<char>(dos16::peek(env, at))) != 0 && c != ';') {
            if (len + 1 < sizeof dir)
                dir[len++] = c;
            else
                too_long = true;  // no folder DOS could use
            ++at;
        }
        if (len && !too_long && found_in(dir, len, word, has_ext, found)) return Lookup::File;
        if (!c) return Lookup::Missing;
        ++at;
    }
}

bool is_program(const char* path) {
    std::size_t n = dos::strlen(path);
    return n > 4 && (dos::strcmp(path + n - 4, ".COM") == 0 || dos::strcmp(path + n - 4, ".EXE") == 0);
}

}  // namespace

namespace dos {

int system(const char* command) { return through_interpreter(command) < 0 ? -1 : 0; }

int run_command(const char* command) {
    if (!command || strlen(command) > 123) return -1;
    char found[FOUND_SIZE];
    const char* rest = nullptr;
    if (look_up(command, found, &rest) == Lookup::File && is_program(found)) {
        dos16::flush_streams();
        give_back_memory();
        set_tail(rest, "");
        return exec(found, true);
    }
    return through_interpreter(command);
}

// The shell only says "Bad command or file name" and the run would go on
// as if the command had run: look it up first, as the shell would.
int find_command(const char* command) {
    char found[FOUND_SIZE];
    const char* rest = nullptr;
    return look_up(command, found, &rest) == Lookup::Missing ? -1 : 0;
}

int interpreter(char* name, std::size_t size) {
    if (size == 0) return -1;
    name[0] = 0;
    char comspec[MAXPATH + 1];
    if (!dos16::getenv("COMSPEC", comspec, sizeof comspec)) return -1;
    strlcpy(name, comspec, size);
    return is_file(comspec) ? 0 : -1;
}

void take_drives() {}  // DOS's own drives: nothing around them to check

}  // namespace dos
