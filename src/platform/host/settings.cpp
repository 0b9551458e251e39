// The run's settings: an option on the command line wins over its variable.
#include "platform/os/os.h"

#include "platform/host/host.h"

namespace host {
namespace {

CommandLine command_line;

// A non-null option value wins even when it is empty, whereas an empty variable counts as unset
// and gives the fallback. The fallback is reported under the variable's name.
Setting pick(const char* option, const char* option_value, const char* variable, const char* fallback) {
    if (option_value) return {option, option_value};
    const char* v = os::getenv(variable);
    return {variable, v && *v ? v : fallback};
}

}  // namespace

// Copies the pointers, not the text, so the strings must outlive every later settings call.
void set_command_line(const CommandLine& line) { command_line = line; }

Setting drive_c_setting() { return pick("--drive-c", command_line.drive_c, "QUILLBOOT_DRIVE_C", ""); }
Setting drive_a_setting() { return pick("--drive-a", command_line.drive_a, "QUILLBOOT_DRIVE_A", "floppy.img"); }
Setting partition_setting() { return pick("--partition", command_line.partition, "QUILLBOOT_C_PARTITION", ""); }

bool answering_yes() { return command_line.yes; }

}  // namespace host
