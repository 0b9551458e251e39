// fnsplit and fnmerge as DOS's run time behaves, with every part bounded.
#include "platform/dos.h"

namespace dos {

namespace {

void put_part(char* dst, std::size_t cap, const char* from, std::size_t len) {
    if (!dst) return;
    if (len > cap) len = cap;  // longer parts are cut
    for (std::size_t i = 0; i < len; ++i) dst[i] = from[i];
    dst[len] = 0;
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

}  // namespace

int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext) {
    if (drive) *drive = 0;
    if (dir) *dir = 0;
    if (name) *name = 0;
    if (ext) *ext = 0;

    while (*path == ' ') ++path;
    std::size_t len = 0;
    while (len < static_cast<std::size_t>(MAXPATH) && path[len]) ++len;

    int flags = 0;
    const char* p = path;
    const char* end = path + len;
    if (len >= 2 && p[1] == ':') {
        put_part(drive, MAXDRIVE - 1, p, 2);
        flags |= DRIVE;
        p += 2;
    }

    const char* last_sep = nullptr;
    for (const char* q = p; q < end; ++q)
        if (is_sep(*q)) last_sep = q;
    const char* comp = last_sep ? last_sep + 1 : p;

    // A last component of one or two dots is a directory, not a name.
    std::size_t comp_len = static_cast<std::size_t>(end - comp);
    bool dots_only = (comp_len == 1 && comp[0] == '.') || (comp_len == 2 && comp[0] == '.' && comp[1] == '.');
    if (dots_only) comp = end;

    if (comp > p) {
        put_part(dir, MAXDIR - 1, p, static_cast<std::size_t>(comp - p));
        flags |= DIRECTORY;
    }

    const char* dot = nullptr;
    for (const char* q = comp; q < end; ++q) {
        if (*q == '.') dot = q;
        if (*q == '*' || *q == '?') flags |= WILDCARDS;
    }
    const char* name_end = dot ? dot : end;
    if (name_end > comp) {
        put_part(name, MAXFILE - 1, comp, static_cast<std::size_t>(name_end - comp));
        flags |= FILENAME;
    }
    if (dot) {
        put_part(ext, MAXEXT - 1, dot, static_cast<std::size_t>(end - dot));
        flags |= EXTENSION;
    }
    return flags;
}

void fnmerge(char* path, const char* drive, const char* dir, const char* name, const char* ext) {
    // The result is cut to fit a MAXPATH buffer.
    const std::size_t cap = MAXPATH;
    path[0] = 0;
    if (drive && *drive) {
        char d[3] = {drive[0], ':', 0};
        strlcat(path, d, cap);
    }
    if (dir && *dir) {
        strlcat(path, dir, cap);
        char last = dir[strlen(dir) - 1];
        if (!is_sep(last)) strlcat(path, "\\", cap);
    }
    if (name && *name) strlcat(path, name, cap);
    if (ext && *ext) {
        if (*ext != '.') strlcat(path, ".", cap);
        strlcat(path, ext, cap);
    }
}

}  // namespace dos
