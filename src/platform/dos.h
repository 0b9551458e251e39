// The DOS services the core relies on. Everything the core does with the
// outside world (files, console, listing, commands, disk faults) goes
// through here; the host and the 16-bit DOS builds each provide this API.
// Freestanding: no C library types leak through this header.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace dos {

// ---- text streams ---------------------------------------------------------
struct FILE;  // opaque; one per open file

// "rt" read text, "wt" create/empty for text writing, "rb" read untranslated;
// "wx" (or "wxt") creates a new file for text writing and fails when one of
// that name is already there. Null on failure.
FILE* fopen(const char* path, const char* mode);
// At most n-1 characters, up to and including the first line feed, then a
// zero byte. Null at end of file when nothing was read, or on error.
char* fgets(char* buf, int n, FILE* stream);
// The next byte as the mode reads it (0..255), or -1 at the end or on error.
int fgetc(FILE* stream);
// Append to a stream. Non-negative on success, -1 (EOF) on failure.
int fputs(const char* text, FILE* stream);
int fprintf(FILE* stream, const char* format, ...);
// Back to the start; end-of-file and error state cleared.
void rewind(FILE* stream);
// Write out and close; null is allowed and does nothing. 0 or -1.
int fclose(FILE* stream);
// Write out every open stream; the number of streams, or -1 on a failure.
int flushall();
// Non-zero when a write to the stream failed since it was opened.
int ferror(FILE* stream);
int remove(const char* path);
// Renames a file within its drive; 0 or a DOS error code.
int rename(const char* from, const char* to);
// 0 when the file exists, else a DOS error code.
int _dos_getfileattr(const char* path, unsigned* attributes);

[[noreturn]] void exit(int status);
// The clean-up the platform runs before it ends the program on its own:
// Quit at a critical error, an interrupt or termination request, and a
// hang-up of the terminal. While none is set (null), a hang-up only ends
// the keyboard input. The cleanup may use files; a critical error inside
// it is not asked about, it just fails.
void atabort(void (*cleanup)());

// ---- memory ---------------------------------------------------------------
void* malloc(std::size_t size);
void free(void* block);
// A block of memory beyond the program's own heap (on DOS, outside its 64 KB
// segment), reached only by copying bytes in and out. Null when that much
// is not free. The caller keeps every copy within the block.
struct Spare;
Spare* spare_alloc(std::uint32_t size);
void spare_free(Spare* block);  // null does nothing
void spare_put(Spare* block, std::uint32_t at, const void* src, std::size_t n);
void spare_get(Spare* block, std::uint32_t at, void* dst, std::size_t n);

// ---- console --------------------------------------------------------------
void clrscr();
void gotoxy(int column, int row);  // both from 1
int printf(const char* format, ...);
int puts(const char* text);
void cputs(const char* text);  // untranslated: CR to column 1, LF one row down
int getch();                   // one key, no echo, 0..255
// One typed line without its line end, never more than size-1 characters.
// Null when input ended before a line was read.
char* gets(char* buffer, int size);
// Non-zero once keyboard input has ended (redirected or scripted input used
// up, or the terminal gone): a wait for a key then answers by itself.
int input_ended();
// Writes text to the standard error (not the screen's own output).
void errputs(const char* text);

// ---- strings (freestanding, byte-wise, case-sensitive) -----------------------
int toupper(int code);
char* strupr(char* text);
std::size_t strlen(const char* s);
char* strcpy(char* dst, const char* src);
char* strncpy(char* dst, const char* src, std::size_t n);
char* strcat(char* dst, const char* src);
int strcmp(const char* a, const char* b);
int strncmp(const char* a, const char* b, std::size_t n);
char* strstr(const char* haystack, const char* needle);
char* strchr(const char* s, int c);
// Bounded copy and append: never write past size bytes, always terminate
// (when size > 0). Return the length the full result would have had.
std::size_t strlcpy(char* dst, const char* src, std::size_t size);
std::size_t strlcat(char* dst, const char* src, std::size_t size);
// A copy of text from a disk or the command line fit for the screen: every
// control byte (below 32, and 127) becomes '?'. Bounded like strlcpy.
std::size_t strshow(char* dst, const char* src, std::size_t size);
// Formatting with %s, %d, %u, %c, %X and %%; bounded like C's snprintf.
int vsnprintf(char* buf, std::size_t size, const char* format, std::va_list ap);
int snprintf(char* buf, std::size_t size, const char* format, ...);

// ---- directory listing ------------------------------------------------------
struct DIR;
struct dirent {
    char d_name[13];  // 8.3 name with the dot, upper case
};
// Entries of path + "*.*": normal, read-only, hidden, system files and
// subdirectories, not the volume label. Null when nothing matches or the
// disk cannot be read.
DIR* opendir(const char* path);
dirent* readdir(DIR* dir);
void rewinddir(DIR* dir);
void closedir(DIR* dir);
// Non-zero when the disk in `drive` (a letter) holds data that is no volume
// DOS can read: not blank (sector 0 neither all zeros nor all F6h), not
// absent, yet not understood. Its directory cannot be listed.
int foreign_disk(char drive);

// ---- path split and merge -----------------------------------------------------
constexpr int MAXPATH = 80;
constexpr int MAXDRIVE = 3;
constexpr int MAXDIR = 66;
constexpr int MAXFILE = 9;
constexpr int MAXEXT = 5;
// Flags of the parts found, as DOS's run time gives them.
constexpr int WILDCARDS = 0x01, EXTENSION = 0x02, FILENAME = 0x04, DIRECTORY = 0x08, DRIVE = 0x10;
int fnsplit(const char* path, char* drive, char* dir, char* name, char* ext);
void fnmerge(char* path, const char* drive, const char* dir, const char* name, const char* ext);

// ---- command interpreter -------------------------------------------------------
// 0 once the command ran (whatever it did), -1 when it could not be started
// or is longer than 123 characters.
int system(const char* command);
// 0 when system(command) would find what the command's first word names
// (an interpreter's own command, or a program along the search path),
// else -1: it cannot be run.
int find_command(const char* command);

// ---- the drives around the program -------------------------------------------------
// Checks the set-up the drives come from and holds drives C: and A: for
// the whole run. A problem DOS itself would never meet (a drive missing
// from the set-up, the floppy inside drive C:, a drive in use by another
// run) is told on the standard error and ends the program with status 2.
void take_drives();

// ---- critical errors -------------------------------------------------------------
// errcode: DOS critical-error code; device: negative when the failure is not
// a disk input/output error, else the drive (0 for A:) in its low byte.
using HardErrorHandler = int (*)(int errcode, int device, const void* header);
constexpr int HARDERR_IGNORE = 0, HARDERR_RETRY = 1, HARDERR_ABORT = 2, HARDERR_FAIL = 3;
void harderr(HardErrorHandler handler);
// Leave the handler now, handing DOS this answer.
[[noreturn]] void hardresume(int answer);
// Leave the handler now; the failing call returns to the program as failed
// with this DOS error code.
[[noreturn]] void hardretn(int code);

}  // namespace dos
