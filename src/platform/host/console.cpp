// The 80x25 console. On a terminal: ANSI cursor control, raw keys without
// echo, an echoed editable line. Otherwise (a pipe, a script, a test): plain
// text out, bytes in, and the end of input answers every wait by itself.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/answers.h"
#include "platform/common/line_input.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/lock.h"

namespace host {

namespace {

std::string* captured = nullptr;
const std::string* scripted = nullptr;
std::size_t scripted_pos = 0;
bool input_over = false;

struct Terminal {
    bool saved = false;
    termios original{};
} term;

// NO_COLOR (any value but empty) or TERM=dumb: no colour and no cursor
// control, the screens laid out as for a log. Read once, before any signal.
bool plain_output() {
    static const bool plain = [] {
        const char* no_color = std::getenv("NO_COLOR");
        const char* term = std::getenv("TERM");
        return (no_color && *no_color) || (term && std::strcmp(term, "dumb") == 0);
    }();
    return plain;
}

void on_signal(int) {
    // Give the terminal back exactly as it was, then end as a failed run.
    if (term.saved) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &term.original);
    static const char reset[] = "\x1b[0m\x1b[?25h\r\n";
    std::size_t skip = plain_output() ? sizeof reset - 3 : 0;  // plain: the line end only
    if (::isatty(STDOUT_FILENO)) (void)!::write(STDOUT_FILENO, reset + skip, sizeof reset - 1 - skip);
    release_drive_locks();
    ::_exit(1);
}

// Single-key mode while a key is awaited; the user's own settings else.
termios raw_mode{};
volatile sig_atomic_t raw_now = 0;

void apply_mode() {
    if (!term.saved || ::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) return;  // not in the foreground
    ::tcsetattr(STDIN_FILENO, TCSANOW, raw_now ? &raw_mode : &term.original);
}

// Ctrl-Z: the shell gets the terminal as the user had it; then stop.
void on_stop(int) {
    int saved_errno = errno;
    if (term.saved) ::tcsetattr(STDIN_FILENO, TCSANOW, &term.original);
    ::signal(SIGTSTP, SIG_DFL);
    ::raise(SIGTSTP);  // stops here until continued
    errno = saved_errno;
}

// Continued (fg, bg, or after any stop): the program's own mode again.
void on_continue(int) {
    int saved_errno = errno;
    struct sigaction sa {};
    sa.sa_handler = on_stop;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTSTP, &sa, nullptr);
    apply_mode();
    errno = saved_errno;
}

// The terminal went away: from now on input has ended, as at the end of a
// script, and the run goes on without anyone at the keyboard.
volatile sig_atomic_t hung_up = 0;
void on_hangup(int) { hung_up = 1; }

struct Setup {
    Setup() {
        plain_output();
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &term.original) == 0) term.saved = true;
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        for (int s : {SIGINT, SIGTERM, SIGQUIT}) ::sigaction(s, &sa, nullptr);
        struct sigaction hup {};
        hup.sa_handler = on_hangup;
        sigemptyset(&hup.sa_mask);
        ::sigaction(SIGHUP, &hup, nullptr);
        if (term.saved) {
            struct sigaction stop {};
            stop.sa_handler = on_stop;
            sigemptyset(&stop.sa_mask);
            ::sigaction(SIGTSTP, &stop, nullptr);
            struct sigaction cont {};
            cont.sa_handler = on_continue;
            sigemptyset(&cont.sa_mask);
            ::sigaction(SIGCONT, &cont, nullptr);
        }
    }
} setup;

bool input_is_terminal() { return !scripted && ::isatty(STDIN_FILENO); }

// One byte of input, or -1 at its end (also when the terminal went away).
int read_byte() {
    if (scripted) {
        if (scripted_pos >= scripted->size()) return input_over = true, -1;
        return static_cast<unsigned char>((*scripted)[scripted_pos++]);
    }
    if (input_over) return -1;
    unsigned char c;
    for (;;) {
        if (hung_up) return input_over = true, -1;
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        input_over = true;
        return -1;
    }
}

}  // namespace

void capture_console(std::string* out) { captured = out; }

std::string* console_capture_target() { return captured; }

std::string vformat(const char* format, std::va_list ap) {
    std::va_list again;
    va_copy(again, ap);
    int n = dos::vsnprintf(nullptr, 0, format, ap);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    dos::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

void script_console_input(const std::string* keys) {
    scripted = keys;
    scripted_pos = 0;
    input_over = false;
}

bool console_is_tty() { return !captured && ::isatty(STDOUT_FILENO); }

bool console_is_terminal() { return console_is_tty() && !plain_output(); }

void console_write(const char* data, std::size_t len) {
    if (captured) {
        captured->append(data, len);
        return;
    }
    while (len) {
        ssize_t n = ::write(STDOUT_FILENO, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        len -= static_cast<std::size_t>(n);
    }
}

void console_restore() {
    if (term.saved) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &term.original);
}

}  // namespace host

namespace dos {

using host::console_write;

void clrscr() {
    if (host::console_is_terminal()) console_write("\x1b[2J\x1b[H", 7);
}

void gotoxy(int column, int row) {
    if (!host::console_is_terminal()) return;
    char buf[32];
    int n = snprintf(buf, sizeof buf, "\x1b[%d;%dH", row, column);
    console_write(buf, static_cast<std::size_t>(n));
}

int printf(const char* format, ...) {
    std::va_list ap;
    va_start(ap, format);
    std::string text = host::vformat(format, ap);
    va_end(ap);
    console_write(text.data(), text.size());
    return static_cast<int>(text.size());
}

int puts(const char* text) {
    console_write(text, strlen(text));
    console_write("\n", 1);
    return 0;
}

void cputs(const char* text) { console_write(text, strlen(text)); }

int getch() {
    // --yes: any key will do where one is awaited; at a disk error it is Quit.
    if (host::answering_yes()) return answer_letters[ANSWER_QUIT];
    if (!host::input_is_terminal()) {
        int c = host::read_byte();
        return c < 0 ? '\r' : c;  // input over: as if a key was pressed
    }
    termios raw = host::term.original;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    host::raw_mode = raw;
    host::raw_now = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    int c = host::read_byte();
    host::raw_now = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &host::term.original);
    return c < 0 ? '\r' : c;
}

char* gets(char* buffer, int size) {
    // --yes: both questions are answered yes, shown as if typed.
    if (host::answering_yes()) {
        if (size < 2) return nullptr;
        buffer[0] = answer_letters[ANSWER_YES];
        buffer[1] = 0;
        console_write(buffer, 1);
        console_write("\n", 1);
        return buffer;
    }
    // On a terminal the line discipline echoes and edits the line.
    return read_line(buffer, size, host::read_byte);
}

int input_ended() { return host::input_over ? 1 : 0; }

void errputs(const char* text) {
    std::size_t len = strlen(text);
    while (len) {
        ssize_t n = ::write(STDERR_FILENO, text, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        len -= static_cast<std::size_t>(n);
    }
}

}  // namespace dos
