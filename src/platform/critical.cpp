#include "platform/critical.h"

#include "platform/answers.h"
#include "platform/dos.h"

const char* const err_msg[ERR_COUNT] = {
    "\r\nYour disk is write protected! \r\nPlease remove write protection, replace disk and",
    "unknown unit",
    ("\r\nPlease check to see there is a disk in drive A. If there is not\r\n"
     "please place a high-density disk in drive A. "),  // one text: clang asks for the brackets
    "Unknown command",
    "Data error (CRC)",
    "Bad request",
    "Seek error",
    "Unknown media type",
    "Sector not found",
    "printer out of paper",
    "Write Fault",
    "Read Fault",
    "General Failure - disk not formatted?",
    "Unknown Error",
    "Unknown Error",
    "Invalid disk change",
    "Device Error!",
    "[T]ry again  [Q]uit",
};

char handler_msg[134];

// Codes past the table have no text of their own.
static const char* error_text(int code) { return code < ERR_COUNT ? err_msg[code] : "Unknown Error"; }

int handler(int errcode, int device, const void*) {
    if (device < 0) {
        error_win(err_msg[ERR_NOT_DISK_IO]);
        dos::hardretn(2);
    }
    int code = errcode & 0xFF;
    // kept on purpose: these two are ignored, a missing sector and an
    // unformatted disk alike, and the failing call carries on.
    if (code == ERR_SECTOR_NOT_FOUND || code == ERR_GENERAL_FAILURE) return dos::HARDERR_IGNORE;
    dos::snprintf(handler_msg, sizeof handler_msg, "%s\r\n%s", error_text(code), err_msg[ERR_ANSWER_LINE]);
    dos::hardresume(error_win(handler_msg));
}

std::int16_t error_win(const char* text) {
    dos::cputs(text);
    for (;;) {
        int key = dos::toupper(dos::getch());
        if (key == answer_letters[ANSWER_QUIT]) return 2;
        if (key == answer_letters[ANSWER_TRY_AGAIN]) return 1;
        if (dos::input_ended()) return 2;  // nobody left to answer: quit
    }
}
