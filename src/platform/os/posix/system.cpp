// The clock, the environment, the arguments and running a command on a
// POSIX system.
#include <spawn.h>
#include <sys/time.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/os/os.h"

extern char** environ;

namespace os {

Time local_time() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm t{};
    localtime_r(&tv.tv_sec, &t);
    Time l{};
    l.year = t.tm_year + 1900;
    l.month = t.tm_mon + 1;
    l.day = t.tm_mday;
    l.hour = t.tm_hour;
    l.minute = t.tm_min;
    l.second = t.tm_sec > 59 ? 59 : t.tm_sec;
    l.hundredths = int(tv.tv_usec / 10000);
    return l;
}

const char* getenv(const char* name) { return std::getenv(name); }

void utf8_arguments(int, char**) {}  // they are bytes as given, as every name here

const char* command_interpreter() {
    const char* comspec = std::getenv("COMSPEC");
    return comspec && *comspec ? comspec : nullptr;
}

int run_command(const char* interpreter, const char* command) {
    // The interpreter gets the switch character, c, a blank and the command.
    char* argv[] = {const_cast<char*>(interpreter), const_cast<char*>("/c"), const_cast<char*>(command), nullptr};
    pid_t pid;
    if (::posix_spawn(&pid, interpreter, nullptr, nullptr, argv, environ) != 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // posix_spawn reports a failed exec as exit status 127.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return -1;
    return 0;
}

}  // namespace os
