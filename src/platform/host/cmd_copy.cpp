// COPY source destination: one file, byte for byte, between any drives.
// On any failure the destination it made is removed again.
#include "platform/fat/volume.h"
#include "platform/host/command_text.h"
#include "platform/host/commands.h"
#include "platform/host/host.h"

namespace host {
namespace {

constexpr const char* NONE_COPIED = "        0 file(s) copied\r\n";

int fail(const std::string& message) {
    say(message + "\r\n" + NONE_COPIED);
    return 1;
}

std::string write_error_text(int result, char letter) {
    if (result == fat::E_DISK_FULL) return "Insufficient disk space";
    if (result == E_ACCESS) return "Access denied";
    if (result == E_PATH_NOT_FOUND || result == E_NOT_FOUND) return "Path not found";
    std::string text = disk_error_text(result, true, letter);
    return text.empty() ? "File creation error" : text;
}

}  // namespace

int cmd_copy(const std::string& args) {
    std::vector<std::string> names;
    for (const std::string& w : split_words(args)) {
        std::string u = upper_case(w);
        if (u == "/A" || u == "/B" || u == "/V" || u == "/Y" || u == "/-Y") continue;
        if (w[0] == '/') return fail("Invalid switch - " + w);
        names.push_back(w);
    }
    if (names.empty()) return fail("Required parameter missing");
    if (names.size() > 2) return fail("Too many parameters - " + names[2]);
    if (names.size() == 1) names.push_back("C:");

    char src_letter = 0, dst_letter = 0;
    DosPath src, dst;
    if (!resolve(names[0].c_str(), src_letter, src) || !resolve(names[1].c_str(), dst_letter, dst))
        return fail("Invalid path");
    Drive* from = drive(src_letter);
    Drive* to = drive(dst_letter);
    if (!from || !to) return fail("Invalid drive letter");
    if (src.empty()) return fail("File not found - " + names[0]);

    std::string data;
    int r = from->read_file(src, data);
    if (r) {
        std::string text = disk_error_text(r, false, src_letter);
        return fail(text.empty() ? "File not found - " + names[0] : text);
    }
    // A destination that is a drive, ends in a backslash or names a
    // directory gets the source's name.
    unsigned attributes = 0;
    const std::string& d = names[1];
    bool into_dir = dst.empty() || d.back() == '\\' || d.back() == '/' ||
                    (to->get_attributes(dst, attributes) == 0 && (attributes & A_DIR));
    if (into_dir) dst.push_back(src.back());
    if (src_letter == dst_letter && src == dst) return fail("File cannot be copied onto itself");

    unsigned old_attributes = 0;
    bool existed = to->get_attributes(dst, old_attributes) == 0;
    r = to->write_file(dst, data);
    bool wrong = false;
    if (r == 0) {
        // Read back: a device that loses writes must not pass for a copy.
        std::string back;
        r = to->read_file(dst, back);
        wrong = r == 0 && back != data;
        if (wrong) r = critical(C_WRITE_FAULT);
    }
    if (r) {
        // A failed write leaves a file that was there as it was.
        if (!existed || wrong) to->remove_file(dst);
        return fail(write_error_text(r, dst_letter));
    }
    say("        1 file(s) copied\r\n");
    return 0;
}

}  // namespace host
