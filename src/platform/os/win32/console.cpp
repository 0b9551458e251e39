// The console on Windows: its modes saved at the start and given back on
// every exit, virtual-terminal sequences for the cursor and colours, single
// keys read as key events, and Ctrl-C, Ctrl-Break and closing the window
// ending the run as an interrupt does elsewhere.
#include <cstdlib>

#include "platform/os/win32/win32.h"

namespace os {

namespace {

struct Console {
    HANDLE in = INVALID_HANDLE_VALUE, out = INVALID_HANDLE_VALUE, err = INVALID_HANDLE_VALUE;
    bool in_console = false, out_console = false, err_console = false;
    DWORD in_mode = 0, out_mode = 0;
    UINT output_cp = 0;
} con;

HANDLE handle_of(Stream stream) { return stream == Stream::In ? con.in : stream == Stream::Out ? con.out : con.err; }

void give_back() {
    if (con.in_console) SetConsoleMode(con.in, con.in_mode);
    if (con.out_console) {
        SetConsoleMode(con.out, con.out_mode);
        if (con.output_cp) SetConsoleOutputCP(con.output_cp);
    }
}

// Held: the interrupt is noted, and the program ends itself at a safe point.
volatile LONG held = 0;
volatile LONG noted = 0;
HANDLE main_thread = nullptr;

// The handler runs on a thread of its own: a read the program waits in must
// end, as a signal ends it elsewhere. A console read gets an Enter key; a
// pipe or file read is cancelled.
void wake_reader() {
    if (con.in_console) {
        INPUT_RECORD keys[2]{};
        for (int i = 0; i < 2; ++i) {
            keys[i].EventType = KEY_EVENT;
            keys[i].Event.KeyEvent.bKeyDown = i == 0;
            keys[i].Event.KeyEvent.wRepeatCount = 1;
            keys[i].Event.KeyEvent.wVirtualKeyCode = VK_RETURN;
            keys[i].Event.KeyEvent.uChar.UnicodeChar = L'\r';
        }
        DWORD k = 0;
        WriteConsoleInputW(con.in, keys, 2, &k);
    } else if (main_thread) {
        CancelSynchronousIo(main_thread);
    }
}

BOOL WINAPI on_interrupt(DWORD event) {
    if (held && InterlockedCompareExchange(&noted, 1, 0) == 0) {
        wake_reader();
        // The handler runs on a thread of its own; a closing window ends the
        // process once this returns, so give the run a moment to end itself.
        if (event == CTRL_CLOSE_EVENT) Sleep(4000);
        return TRUE;
    }
    // Give the console back exactly as it was, then end as a failed run.
    static const char reset[] = "\x1b[0m\x1b[?25h\r\n";
    DWORD k = 0;
    if (con.out_console) WriteFile(con.out, reset, sizeof reset - 1, &k, nullptr);
    give_back();
    release_drive_locks();
    TerminateProcess(GetCurrentProcess(), 1);  // at once, as _exit does
    return TRUE;
}

struct Setup {
    Setup() {
        con.in = GetStdHandle(STD_INPUT_HANDLE);
        con.out = GetStdHandle(STD_OUTPUT_HANDLE);
        con.err = GetStdHandle(STD_ERROR_HANDLE);
        DWORD mode = 0;
        con.in_console = con.in && con.in != INVALID_HANDLE_VALUE && GetConsoleMode(con.in, &con.in_mode);
        con.out_console = con.out && con.out != INVALID_HANDLE_VALUE && GetConsoleMode(con.out, &con.out_mode);
        con.err_console = con.err && con.err != INVALID_HANDLE_VALUE && GetConsoleMode(con.err, &mode);
        if (con.out_console) {
            // UTF-8 out, and the cursor and colour sequences understood.
            con.output_cp = GetConsoleOutputCP();
            SetConsoleOutputCP(CP_UTF8);
            SetConsoleMode(con.out, con.out_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
        }
        DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        SetConsoleCtrlHandler(on_interrupt, TRUE);
    }
} setup;

// Input already read but not yet given out (a typed line, a key's UTF-8 bytes).
std::string pending;
std::size_t pending_at = 0;
bool single = false;
bool ended = false;

bool refill() {
    pending.clear();
    pending_at = 0;
    if (noted) ended = true;  // a held interrupt ends the input
    if (ended) return false;
    if (!con.in_console) {
        char buf[512];
        DWORD k = 0;
        if (!ReadFile(con.in, buf, sizeof buf, &k, nullptr) || k == 0 || noted) return ended = true, false;
        pending.assign(buf, k);
        return true;
    }
    if (single) {
        for (;;) {
            INPUT_RECORD record{};
            DWORD k = 0;
            if (!ReadConsoleInputW(con.in, &record, 1, &k) || k == 0 || noted) return ended = true, false;
            if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
            wchar_t ch = record.Event.KeyEvent.uChar.UnicodeChar;
            if (ch == 0) continue;  // a shift key, an arrow
            if (ch == 0x1A) return ended = true, false;
            pending = win32::narrow(std::wstring(1, ch));
            return true;
        }
    }
    // A line, echoed and edited by the console.
    wchar_t buf[256];
    DWORD k = 0;
    if (!ReadConsoleW(con.in, buf, sizeof buf / sizeof buf[0], &k, nullptr) || k == 0 || noted)
        return ended = true, false;
    std::wstring line(buf, k);
    if (line.find(L'\x1A') != std::wstring::npos) {  // Ctrl-Z: the end of input
        line.erase(line.find(L'\x1A'));
        ended = true;
        if (line.empty()) return false;
    }
    pending = win32::narrow(line);
    return true;
}

}  // namespace

bool is_terminal(Stream stream) {
    return stream == Stream::In ? con.in_console : stream == Stream::Out ? con.out_console : con.err_console;
}

void write(Stream stream, const char* data, std::size_t len) {
    HANDLE h = handle_of(stream);
    while (len) {
        DWORD k = 0;
        if (!WriteFile(h, data, static_cast<DWORD>(len > 0x10000 ? 0x10000 : len), &k, nullptr) || k == 0) return;
        data += k;
        len -= k;
    }
}

int read_input() {
    if (pending_at >= pending.size() && !refill()) return -1;
    return static_cast<unsigned char>(pending[pending_at++]);
}

void hold_interrupts(bool on) { held = on ? 1 : 0; }

bool interrupt_noted() { return noted != 0; }

void single_keys(bool on) {
    single = on;
    if (!con.in_console) return;
    DWORD mode = con.in_mode;
    if (on) mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    SetConsoleMode(con.in, mode | ENABLE_PROCESSED_INPUT);
}

void restore_console() { give_back(); }

}  // namespace os
