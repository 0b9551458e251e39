// The terminal on a POSIX system: termios modes, and the signals that must
// give the terminal back (interrupt, stop and continue, hang-up).
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/os.h"

namespace os {

namespace {

struct Terminal {
    bool saved = false;
    termios original{};
} term;

// Held: the signal is noted, and the program ends itself at a safe point.
volatile sig_atomic_t held = 0;
volatile sig_atomic_t noted = 0;

void on_signal(int) {
    if (held && !noted) {
        noted = 1;  // the read in progress ends with EINTR
        return;
    }
    // Give the terminal back exactly as it was, then end as a failed run.
    if (term.saved) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &term.original);
    static const char reset[] = "\x1b[0m\x1b[?25h\r\n";
    if (::isatty(STDOUT_FILENO)) (void)!::write(STDOUT_FILENO, reset, sizeof reset - 1);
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
void on_hangup(int) {
    hung_up = 1;
    if (held) noted = 1;
}

struct Setup {
    Setup() {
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

int fd_of(Stream stream) {
    return stream == Stream::In ? STDIN_FILENO : stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO;
}

}  // namespace

bool is_terminal(Stream stream) { return ::isatty(fd_of(stream)); }

void write(Stream stream, const char* data, std::size_t len) {
    while (len) {
        ssize_t n = ::write(fd_of(stream), data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        len -= static_cast<std::size_t>(n);
    }
}

int read_input() {
    unsigned char c;
    for (;;) {
        if (hung_up || noted) return -1;
        ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

void hold_interrupts(bool on) { held = on ? 1 : 0; }

bool interrupt_noted() { return noted != 0; }

void single_keys(bool on) {
    if (on) {
        termios raw = term.original;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        raw_mode = raw;
        raw_now = 1;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    } else {
        raw_now = 0;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &term.original);
    }
}

void restore_console() {
    if (term.saved) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &term.original);
}

}  // namespace os
