// Included first in every test source of the Windows build: the POSIX
// calls the shared test helpers use, over the C run time's own.
#pragma once

#include <cstdio>
#include <cstdlib>

char* mkdtemp(char* tmpl);
inline FILE* popen(const char* command, const char* mode) { return _popen(command, mode); }
inline int pclose(FILE* stream) { return _pclose(stream); }
inline int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
