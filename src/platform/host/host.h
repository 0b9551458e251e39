// The host side of the platform layer: the drive map, the console and the
// built-in command interpreter. Used by the layer itself, the built-in
// commands and the tests; never by the core.
#pragma once

#include <cstdarg>
#include <functional>
#include <memory>
#include <string>

#include "platform/host/drive.h"

namespace host {

// ---- settings of the run ---------------------------------------------------------
// A setting as the user gave it: its option on the command line when one was
// given there, else its environment variable. Messages name it as given.
struct Setting {
    const char* name;   // "--drive-c" or "QUILLBOOT_DRIVE_C"
    std::string value;  // "" when neither holds one
};
Setting drive_c_setting();    // --drive-c, QUILLBOOT_DRIVE_C
Setting drive_a_setting();    // --drive-a, QUILLBOOT_DRIVE_A; "floppy.img" when unset
Setting partition_setting();  // --partition, QUILLBOOT_C_PARTITION

// What the command line said beside the run's own arguments (options.cpp
// fills it; tests set it).
struct CommandLine {
    const char* drive_c = nullptr;
    const char* drive_a = nullptr;
    const char* partition = nullptr;
    bool yes = false;
};
void set_command_line(const CommandLine& line);
// --yes: every question is answered without reading standard input (see
// console.cpp and FORMAT).
bool answering_yes();

// ---- drives -------------------------------------------------------------------
// C: is drive_c_setting(): a folder, or a disk image or block device holding
// the FAT volume (image_drive.h). A: is drive_a_setting().
Drive* drive(char letter);  // 'A'..'Z', null when the letter is not mapped
void set_drive(char letter, std::unique_ptr<Drive> d);
void reset_drives();  // back to what the environment says
// Every drive reads its folders' names afresh (after a command of another program).
void forget_drive_names();
// Streams being read that hold their whole file read it again at their next
// rewind: those of the file at path on drive letter (after a write to it),
// or all (path null).
void forget_whole_files(char letter, const DosPath* path);

std::unique_ptr<Drive> make_folder_drive(const std::string& host_dir);
// A host path: the name in the folder, with the system's separator.
std::string join_path(const std::string& dir, const std::string& name);
// Whether path is the folder dir or inside it (component by component; both
// absolute, as os::absolute or os::real_path give them).
bool inside_folder(const std::string& path, const std::string& dir);
// What keeps drive C: from being made ("" when nothing): the whole message
// line after "quillboot: ", control characters shown as '?'. Drive C: is
// unmapped then. dos::take_drives reports it before anything is shown.
const std::string& drive_setup_problem();
// A FAT12 floppy: an image file or a block device.
std::unique_ptr<Drive> make_floppy_drive(const std::string& image_path);

// A DOS path ("C:\DOS\X.SYS", "C:config.dos", "\X", "x") resolved against
// the current drive (C:) and each drive's current directory (its root).
// ".." never leaves the drive. False for an empty or malformed path.
bool resolve(const char* dos_path, char& letter, DosPath& path);

// Runs a drive operation; a critical error goes to the installed handler,
// whose answer is carried out (retry runs op again; abort ends the program
// with status 1; ignore and fail give the failure back). Returns the final
// result: 0, or a non-zero error code.
int access(char letter, const std::function<int()>& op);

// ---- console -----------------------------------------------------------------------
// Tests: capture what the program prints and script what it reads.
void capture_console(std::string* out);  // null: back to the real console
std::string* console_capture_target();
void script_console_input(const std::string* keys);  // null: real input
// Output to a terminal, shown with cursor control: not with NO_COLOR set or
// TERM=dumb (see console_is_tty for the terminal itself).
bool console_is_terminal();
bool console_is_tty();
void console_write(const char* data, std::size_t len);
// Writes out console output held back (it is, when it is no terminal).
void flush_console();
// Restores the terminal (echo, line mode, cursor, colours) as it was.
void console_restore();

// The program's own end (see dos::atabort): runs the clean-up once, with
// critical errors failing plainly, then ends with the status. Also when an
// interrupt, termination or hang-up has been asked for meanwhile.
[[noreturn]] void end_run(int status);
// Called where the program can stop safely (before a drive operation, at
// a key wait): ends the run if a signal asked for it.
void end_if_interrupted();
// True while end_run cleans up: drive faults are not asked about then.
bool ending_run();

// The text of a printf-style format (see dos::vsnprintf), any length.
std::string vformat(const char* format, std::va_list ap);

// ---- built-in command interpreter ----------------------------------------------------
// Runs one command line as the command interpreter would; 0 once it ran.
int run_builtin(const std::string& command_line);

// Streams: write out everything pending on every open stream.
int flush_all_streams();

}  // namespace host
