// Commands through the interpreter named by COMSPEC: the program's memory
// block is first shrunk to its one segment so the interpreter has room,
// then EXEC runs it with the tail "<switch>c <command>".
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

}  // namespace

namespace dos {

int system(const char* command) {
    if (!command || strlen(command) > 123) return -1;
    char comspec[MAXPATH + 1];
    if (!dos16::getenv("COMSPEC", comspec, sizeof comspec)) return -1;
    dos16::flush_streams();  // pending output goes out before the command

    dos16::Regs r;
    r.ax = 0x4A00;  // ES (our segment) keeps 64 KB, the rest goes back to DOS
    r.bx = 0x1000;
    dos16::int21(r);

    // Count, "/c ", the command (at most 123 characters), CR: 128 bytes.
    static char tail[128];
    std::size_t n = 0;
    tail[1 + n++] = switch_char();
    tail[1 + n++] = 'c';
    tail[1 + n++] = ' ';
    for (const char* p = command; *p; ++p) tail[1 + n++] = *p;
    tail[0] = static_cast<char>(n);
    tail[1 + n] = '\r';

    std::uint16_t seg = dos16::psp();
    static ExecParams params;
    params = ExecParams{0, dos16::off(tail), seg, 0x5C, seg, 0x6C, seg};
    return dos16_exec(comspec, &params) ? -1 : 0;
}

}  // namespace dos

namespace {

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

// dir (may be empty: the current directory) + name, tried as it is when
// it has an extension, else with .COM, .EXE and .BAT, as the shell does.
bool found_in(const char* dir, std::size_t dir_len, const char* name, bool has_ext) {
    static const char* const exts[] = {".COM", ".EXE", ".BAT"};
    char path[dos::MAXPATH + 14];
    if (dir_len + dos::strlen(name) + 6 > sizeof path) return false;
    for (std::size_t i = 0; i < dir_len; ++i) path[i] = dir[i];
    path[dir_len] = 0;
    if (dir_len && dir[dir_len - 1] != '\\' && dir[dir_len - 1] != ':') dos::strlcat(path, "\\", sizeof path);
    dos::strlcat(path, name, sizeof path);
    if (has_ext) return is_file(path);
    std::size_t base = dos::strlen(path);
    for (const char* ext : exts) {
        path[base] = 0;
        dos::strlcat(path, ext, sizeof path);
        if (is_file(path)) return true;
    }
    return false;
}

}  // namespace

namespace dos {

// The shell only says "Bad command or file name" and the run would go on
// as if the command had run: look it up first, as the shell would.
int find_command(const char* command) {
    char blank_word[dos::MAXPATH + 3];  // " WORD " for the look-up among the interpreter's own
    char* word = blank_word + 1;
    std::size_t n = 0;
    const char* p = command;
    while (*p == ' ') ++p;
    while (*p && *p != ' ' && *p != '/' && n + 3 < sizeof blank_word) word[n++] = static_cast<char>(toupper(*p++));
    if (!n) return 0;
    blank_word[0] = ' ';
    word[n] = ' ';
    word[n + 1] = 0;
    if (strstr(internal_commands, blank_word)) return 0;
    word[n] = 0;
    const char* last = word;
    for (const char* q = word; *q; ++q)
        if (*q == '\\' || *q == ':') last = q + 1;
    bool has_ext = strchr(last, '.') != nullptr;
    if (last != word) return found_in("", 0, word, has_ext) ? 0 : -1;  // a path of its own
    if (found_in("", 0, word, has_ext)) return 0;
    char path_var[256];
    if (!dos16::getenv("PATH", path_var, sizeof path_var)) return -1;
    for (const char* dir = path_var; *dir;) {
        const char* end = dir;
        while (*end && *end != ';') ++end;
        if (end > dir && found_in(dir, static_cast<std::size_t>(end - dir), word, has_ext)) return 0;
        dir = *end ? end + 1 : end;
    }
    return -1;
}

void take_drives() {}  // DOS's own drives: nothing around them to check

}  // namespace dos
