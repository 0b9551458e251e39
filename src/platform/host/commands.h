// The built-in commands of the interpreter, one file each. Each takes the
// argument text after the command word (leading blanks removed), prints
// what the DOS command prints, and returns its exit code (0 success).
#pragma once

#include <string>

namespace host {

int cmd_format(const std::string& args);
int cmd_sys(const std::string& args);
int cmd_copy(const std::string& args);
int cmd_mode(const std::string& args);

}  // namespace host
