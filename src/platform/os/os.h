// What the operating system answers, and nothing else: files and devices,
// drive locks, the console's keys and modes, interrupts, the clock, the
// environment and the command line. One folder per system implements it
// (posix/, win32/); the host layer, FAT and disks reach the system only
// through here. Names are UTF-8 throughout. Errors are 0 or a <cerrno>
// code (a system's own codes given as the nearest of them), or NO_MEDIUM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace os {

// A drive without its medium (an empty floppy drive, a card reader without a card).
constexpr int NO_MEDIUM = 0x10000;
// The text of an error code, as the system words it.
std::string error_text(int error);

// ---- files and devices -------------------------------------------------------
using File = std::intptr_t;  // an open file or device
constexpr File NO_FILE = -1;

struct Info;

enum Open : unsigned {
    READ = 0,
    WRITE = 1,
    READ_WRITE = 2,
    CREATE = 4,     // a missing file is made
    EXCLUSIVE = 8,  // with CREATE: only a new file, EEXIST if the name is taken (a link too)
    FILE_ONLY = 16  // only a regular file; anything else fails with ENODEV, and opening never waits
};
// Opens what path names with the Open flags; 0 with file set, or an error.
// info, when given, gets what the file opened is (its size as it was opened).
int open(const std::string& path, unsigned flags, File& file, Info* info = nullptr);
// Closes the file; 0, or an error of writing out what was held back.
int close(File file);
// Reads up to n bytes at the file's position; 0 with got (0 at the end), or an error.
int read(File file, void* buf, std::size_t n, std::size_t& got);
// Writes all n bytes at the file's position; 0 or an error (ENOSPC when nothing more fits).
int write(File file, const void* buf, std::size_t n);
// Back to the start of the file; 0 or an error.
int rewind(File file);
// Cuts or extends (with zeros) a regular file to size bytes; 0 or an error.
int resize(File file, std::uint64_t size);
// Reads len bytes at offset, stopping at the end of a file; 0 with got, or an error.
int read_at(File file, std::uint64_t offset, void* buf, std::size_t len, std::size_t& got);
// Writes len bytes at offset; 0 or an error.
int write_at(File file, std::uint64_t offset, const void* buf, std::size_t len);
// Writes out what the system holds back for the file; 0 also where there is
// nothing that can be synced.
int sync(File file);

enum class Kind { File, Folder, Device, Other };  // Device: a disk or floppy drive
struct Info {
    Kind kind = Kind::Other;
    std::uint64_t size = 0;  // a file's bytes (see device_size for a device)
    bool writable = false;   // its permissions let someone write it
    // Together: which file it is (hard links and other names share them).
    std::uint64_t volume = 0, node = 0;
    std::uint64_t device = 0;  // a device's own number (Kind::Device)
};
// What path names, links followed; 0 or an error (ENOENT, ENOTDIR, ...).
int stat(const std::string& path, Info& info);
// The same for an open file.
int stat(File file, Info& info);
// A device's size in bytes and whether it refuses writes; 0 or an error.
int device_size(File file, std::uint64_t& bytes, bool& read_only);

int remove(const std::string& path);                         // a file; 0 or an error
int rename(const std::string& from, const std::string& to);  // 0 or an error
int make_folder(const std::string& path);                    // 0 or an error
// Calls fn with each name in the folder ("." and ".." left out), whether
// it is a link, and whether it is a folder (links followed); 0 or an
// error. A small buffer of its own: a folder is read once per run, often
// while files are open, and the usual 32 KB buffer made the run's peak.
int list_folder(const std::string& path, const std::function<void(const char* name, bool link, bool folder)>& fn);

// Whether c separates a path's components.
bool is_separator(char c);
// The separator the system puts between a folder and a name in it.
extern const char SEPARATOR;
// The path made absolute (from the current folder) with ".", ".." and
// repeated separators taken out; no link is followed.
std::string absolute(const std::string& path);
// The path with every link resolved; a tail that does not exist yet is
// kept as it stands. 0 or an error.
int real_path(const std::string& path, std::string& out);
// Gives write permission to all, or takes it from all; 0 or an error.
int set_writable(const std::string& path, bool writable);

// ---- drive locks ----------------------------------------------------------------------
enum class LockResult { Held, InUse, Failed };
// Holds what path names for the whole run, so that another program (or a
// second run) cannot write it meanwhile: a folder, a file or a device (a
// read lock where it can only be read). create_missing: a missing file in
// an existing folder is made empty to be held, and deleted again at release
// when still empty. What cannot be opened is Held (the drive reports it
// later); on Failed, error says why.
// qemu_locks: the file is an image QEMU opens, which takes its own
// byte-range locks (and finds a running VM's); ours would stop it, so only
// flock.
// While held, the run's own opens of a held file (spelled as it was
// locked) reach it through the lock, whatever the name leads to
// meanwhile; on a POSIX system so does every call on a path inside a held
// folder, and on Windows a held folder cannot be moved or deleted. A device
// is opened afresh.
LockResult lock_drive(const std::string& path, bool create_missing, int& error, bool qemu_locks = false);
// Ends the server program (start_server), if one runs, and lets every lock
// go. Safe in an interrupt handler.
void release_drive_locks();

// ---- a server program (qemu-nbd) --------------------------------------------------------
// The program file of name along the PATH, as a shell would find it, or "".
std::string find_program(const char* name);
// Starts args[0] (a path; no shell) as a socket-activated server: a fresh
// listening socket in a private folder only we can enter is its descriptor
// 3 (LISTEN_FDS), its output goes to `output`, and it runs in a process
// group of its own (the terminal's Ctrl-C is ours to handle). One at a
// time. 0 with socket (the path to connect to) and output set, or an error.
int start_server(const std::vector<std::string>& args, std::string& socket, File& output);
// Everything the server wrote until it ended (or `wait_ms` passed), at most `max` bytes.
std::string read_output(File output, int wait_ms, std::size_t max);
// Removes the socket and its folder: once connected, nobody needs it.
void remove_server_socket();
// Ends the server (SIGTERM: it writes out what it holds), waits for it,
// and removes its socket. Safe in an interrupt handler.
void stop_server();
// The shared library of that file name, loaded only when a run needs it
// (libnbd and the libraries it loads cost every other run half its start),
// or null; and one of its functions, or null.
void* load_library(const char* name);
void* library_function(void* library, const char* name);

// ---- console -------------------------------------------------------------------------
enum class Stream { In, Out, Err };
// Whether the stream is a terminal (a console) rather than a pipe or a file.
bool is_terminal(Stream stream);
// Writes all of it to standard output or error (on a terminal, ANSI
// cursor and colour sequences are understood).
void write(Stream stream, const char* data, std::size_t len);
// The next byte of standard input, or -1 at its end (also once the
// terminal went away).
int read_input();
// On: a key is awaited, unechoed, without Enter; off: the user's own mode.
void single_keys(bool on);
// Gives the terminal back as it was at the start.
void restore_console();
// Interrupt (Ctrl-C, Ctrl-Break, the window closed, SIGTERM) gives the
// terminal back, lets the locks go and ends the program with status 1,
// from the start; unless held:
// While held, an interrupt, a termination request or a hang-up of the
// terminal is only noted, and a wait for input ends at once (read_input
// gives -1), so that the program ends itself where it is safe to. A second
// one while noted ends the program at once. Not held, a hang-up only ends
// the input.
void hold_interrupts(bool on);
// True once a held interrupt, termination or hang-up was noted.
bool interrupt_noted();

// ---- what a drive's bytes are stored on -------------------------------------------
// Files (Info::volume and node) and ranges of whole disks, as the system
// tells them: two drives that share any of it are one drive.
struct Storage {
    struct File {
        std::uint64_t volume, node;
    };
    struct Extent {
        std::uint64_t disk, start, count;  // 512-byte sectors; count ~0: to the end
    };
    std::vector<File> files;
    std::vector<Extent> extents;
};
// Adds what the block device `device` (Info::device) is stored on: its range
// of its whole disk, and what lies under it (a loop device's backing file,
// the devices a mapped device is made of), followed down.
void add_device_storage(std::uint64_t device, Storage& storage);
// Where the system's block device tree is read; tests point it at a tree
// of their own. Empty: the system's own.
void set_device_tree(const std::string& root);

// ---- the rest ----------------------------------------------------------------------------
struct Time {
    int year, month, day;  // month and day from 1
    int hour, minute, second, hundredths;
};
// The system's clock now, in local time.
Time local_time();
// An environment variable's value, or null when it is not set.
const char* getenv(const char* name);
// Replaces the program's arguments by their UTF-8 spelling (once, first thing).
void utf8_arguments(int argc, char** argv);
// The command interpreter that runs commands instead of the built-in ones,
// or null (the built-in ones run).
const char* command_interpreter();
// Runs "interpreter /c command" and waits for it; -1 when it could not be
// started, else its exit status (255 when a signal ended it).
int run_command(const char* interpreter, const char* command);
// True when path names a file this system can start as a program.
bool can_run(const char* path);

}  // namespace os
