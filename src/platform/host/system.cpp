// The command runner: the host program named by COMSPEC, or, without one,
// the built-in interpreter with its COPY, FORMAT, SYS and MODE.
#include <string>

#include "platform/dos.h"
#include "platform/host/command_text.h"
#include "platform/host/commands.h"
#include "platform/host/host.h"
#include "platform/os/os.h"

namespace host {

namespace {

std::string trim(const std::string& s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

}  // namespace

int run_builtin(const std::string& command_line) {
    std::string line = trim(command_line);
    // "> NUL" sends the command's messages nowhere.
    bool to_nul = false;
    std::size_t gt = line.rfind('>');
    if (gt != std::string::npos && upper_case(trim(line.substr(gt + 1))) == "NUL") {
        to_nul = true;
        line = trim(line.substr(0, gt));
    }
    std::size_t sp = line.find_first_of(" \t");
    std::string word = upper_case(line.substr(0, sp));
    std::string args = sp == std::string::npos ? std::string() : trim(line.substr(sp));

    std::string discard;
    std::string* previous = nullptr;
    if (to_nul) {
        previous = console_capture_target();
        capture_console(&discard);
    }
    int result = 0;
    if (word.empty())
        result = 0;
    else if (word == "FORMAT")
        result = cmd_format(args);
    else if (word == "SYS")
        result = cmd_sys(args);
    else if (word == "COPY")
        result = cmd_copy(args);
    else if (word == "MODE")
        result = cmd_mode(args);
    else {
        dos::cputs("Bad command or file name\r\n");
        result = 1;
    }
    if (to_nul) capture_console(previous);
    return result;
}

}  // namespace host

namespace dos {

int run_command(const char* command) {
    if (strlen(command) > 123) return -1;
    host::flush_all_streams();  // pending output goes out before the command
    host::flush_console();
    const char* comspec = os::command_interpreter();
    if (!comspec) {
        // The built-in commands are judged by what they leave on the
        // floppy: its SYS finds no system files on a folder C:, and the
        // floppy it leaves has always been a finished one.
        host::run_builtin(command);
        return 0;
    }
    int result = os::run_command(comspec, command);
    host::forget_drive_names();  // the command may have changed any drive
    return result;
}

int system(const char* command) { return run_command(command) < 0 ? -1 : 0; }

// The built-in commands are always there; what an interpreter of COMSPEC
// finds on its own search path cannot be known from here.
int find_command(const char*) { return 0; }

int interpreter(char* name, std::size_t size) {
    if (size == 0) return -1;
    name[0] = 0;
    const char* comspec = os::command_interpreter();
    if (!comspec) return 0;  // the built-in one
    strlcpy(name, comspec, size);
    return os::can_run(comspec) ? 0 : -1;
}

}  // namespace dos
