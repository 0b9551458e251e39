/*
 * Supplies the Windows tests with a folder-making call that rewrites its template in place and
 * tries another name only when the last one was taken.
 */
#include "compat.h"

#include <direct.h>

#include <cerrno>
#include <cstring>

// XXXXXX at the end made unique, and the folder made.
char* mkdtemp(char* tmpl) {
    std::size_t n = std::strlen(tmpl);
    if (n < 6) return nullptr;
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned v = (static_cast<unsigned>(std::rand()) << 8) ^ ++counter;
        // Base 36, lowest digit first: 37 gives "110000".
        for (std::size_t i = n - 6; i < n; ++i, v /= 36) tmpl[i] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
        if (_mkdir(tmpl) == 0) return tmpl;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}
