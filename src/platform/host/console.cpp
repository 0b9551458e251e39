// The 80x25 console. On a terminal: ANSI cursor control, raw keys without
// echo, an echoed editable line. Otherwise (a pipe, a script, a test): plain
// text out, bytes in, and the end of input answers every wait by itself.
#include <cstring>
#include <string>

#include "platform/answers.h"
#include "platform/common/line_input.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/os/os.h"

namespace host {

namespace {

std::string* captured = nullptr;
const std::string* scripted = nullptr;
std::size_t scripted_pos = 0;
bool input_over = false;

// The run's clean-up (dos::atabort), and whether the run is ending with it.
void (*cleanup)() = nullptr;
bool ending = false;

bool input_is_terminal() { return !scripted && os::is_terminal(os::Stream::In); }

// Output that is no terminal (a pipe, a log) waits here until the program
// waits for input, writes to standard error, runs a command or ends: one
// write instead of one per line.
std::string pending;

bool output_is_terminal() {
    static const bool terminal = os::is_terminal(os::Stream::Out);
    return terminal;
}

// NO_COLOR (any value but empty) or TERM=dumb: no colour and no cursor
// control, the screens laid out as for a log.
bool plain_output() {
    static const bool plain = [] {
        const char* no_color = os::getenv("NO_COLOR");
        const char* term = os::getenv("TERM");
        return (no_color && *no_color) || (term && std::strcmp(term, "dumb") == 0);
    }();
    return plain;
}

// One byte of input, or -1 at its end (also when the terminal went away).
int read_byte() {
    if (scripted) {
        if (scripted_pos >= scripted->size()) return input_over = true, -1;
        return static_cast<unsigned char>((*scripted)[scripted_pos++]);
    }
    if (input_over) return -1;
    flush_console();
    end_if_interrupted();
    int c = os::read_input();
    end_if_interrupted();  // a held interrupt or hang-up ended the wait
    if (c < 0) input_over = true;
    return c;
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

bool console_is_tty() { return !captured && output_is_terminal(); }

bool console_is_terminal() { return console_is_tty() && !plain_output(); }

void console_write(const char* data, std::size_t len) {
    if (captured) {
        captured->append(data, len);
        return;
    }
    if (output_is_terminal()) {
        os::write(os::Stream::Out, data, len);
        return;
    }
    pending.append(data, len);
    if (pending.size() >= 4096) flush_console();
}

void flush_console() {
    if (pending.empty()) return;
    os::write(os::Stream::Out, pending.data(), pending.size());
    pending.clear();
}

void console_restore() {
    flush_console();
    os::restore_console();
}

bool ending_run() { return ending; }

void end_run(int status) {
    if (!ending) {
        ending = true;
        console_restore();
        static const char reset[] = "\x1b[0m\x1b[?25h\r\n";
        if (console_is_terminal()) console_write(reset, sizeof reset - 1);
        if (cleanup) cleanup();
    }
    dos::exit(status);
}

void end_if_interrupted() {
    if (!ending && os::interrupt_noted()) end_run(1);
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
    os::single_keys(true);
    int c = host::read_byte();
    os::single_keys(false);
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

// While a clean-up is set, an interrupt or hang-up is held until the run
// can end itself and run it.
void atabort(void (*fn)()) {
    host::cleanup = fn;
    os::hold_interrupts(fn != nullptr);
}

void errputs(const char* text) {
    host::flush_console();  // in the order written, where both go to one place
    os::write(os::Stream::Err, text, strlen(text));
}

}  // namespace dos
