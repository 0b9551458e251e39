// The clock, the environment and the arguments on Windows, all in UTF-8.
#include <list>

#include "platform/os/win32/win32.h"

namespace os {

Time local_time() {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    Time t{};
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond > 59 ? 59 : st.wSecond;
    t.hundredths = st.wMilliseconds / 10;
    return t;
}

const char* getenv(const char* name) {
    // Every value given out stays valid for the whole run.
    static std::list<std::string> given;
    std::wstring wname = win32::widen(name);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) return nullptr;
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
    value.resize(n);
    std::string utf8 = win32::narrow(value);
    for (const std::string& g : given)
        if (g == utf8) return g.c_str();
    given.push_back(utf8);
    return given.back().c_str();
}

void utf8_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return;
    static std::list<std::string> args;
    if (count == argc)
        for (int i = 0; i < argc; ++i) {
            args.push_back(win32::narrow(wide[i]));
            argv[i] = args.back().data();
        }
    LocalFree(wide);
}

// Windows always sets COMSPEC, to an interpreter with no FORMAT or SYS for
// an image: the built-in commands always run.
const char* command_interpreter() { return nullptr; }

int run_command(const char*, const char*) { return -1; }

bool can_run(const char* path) {
    Info info;
    return stat(path, info) == 0 && info.kind == Kind::File;
}

}  // namespace os
