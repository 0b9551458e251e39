// FORMAT A: [/B] [/V:label]: a FAT12 volume on the floppy at the size of its medium.
#include <cstdio>

#include "platform/dos.h"
#include "platform/host/command_text.h"
#include "platform/host/commands.h"
#include "platform/host/floppy.h"
#include "platform/host/host.h"
#include "platform/os/os.h"

namespace host {
namespace {

// Reads one answer line; false when input has ended.
bool read_line(std::string& line) {
    char buf[128];
    if (!dos::gets(buf, sizeof buf)) {
        say("\r\n");
        return false;
    }
    if (!console_is_terminal() || !os::is_terminal(os::Stream::In)) say("\r\n");  // else the terminal echoed the Enter
    line = buf;
    return true;
}

int format_once(FatDrive& floppy, const std::string& label, bool reserve) {
    fat::FormatOptions options;
    // The size comes from the medium, known once it has been looked at.
    options.starting = [](const fat::Bpb& bpb) {
        const char* name = fat::floppy_size_name(bpb.total_sectors);
        say(std::string("Formatting ") + (name ? name : "") + "\r\n");
    };
    options.label = label;
    options.serial = fat::serial_from_clock();
    options.reserve_system = reserve;
    bool terminal = console_is_terminal();
    if (terminal)
        options.progress = [](unsigned percent) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "\r%3u percent completed.", percent);
            say(buf);
        };
    int r = floppy.format(options);
    if (terminal) say("\r                       \r");
    if (r) {
        std::string text = r == critical(C_UNKNOWN_MEDIA) ? "Unknown media type" : disk_error_text(r, true, 'A');
        say(text + "\r\nFormat terminated.\r\n");
        return 1;
    }
    unsigned long total = 0, available = 0, unit = 0, units = 0;
    std::string stored_label;
    r = floppy.with_volume([&](fat::FatVolume& v) {
        total = (unsigned long)v.bpb().clusters() * v.bpb().cluster_bytes();
        available = v.free_bytes();
        unit = v.bpb().cluster_bytes();
        units = available / unit;
        return v.label(stored_label);
    });
    if (r) {
        say(disk_error_text(r, false, 'A') + "\r\nFormat terminated.\r\n");
        return 1;
    }
    char serial[48];
    std::snprintf(serial, sizeof serial, "Volume Serial Number is %04X-%04X\r\n", unsigned(options.serial >> 16),
                  unsigned(options.serial & 0xFFFF));
    auto column = [](unsigned long n, int width) {
        std::string s = with_commas(n);
        return std::string(s.size() < std::size_t(width) ? width - s.size() : 0, ' ') + s;
    };
    say("Format complete.\r\n\r\n");
    say(stored_label.empty() ? "Volume has no label\r\n\r\n" : "Volume label is " + stored_label + "\r\n\r\n");
    say(column(total, 13) + " bytes total disk space\r\n");
    if (total > available) say(column(total - available, 13) + " bytes used\r\n");
    say(column(available, 13) + " bytes available on disk\r\n\r\n");
    say(column(unit, 13) + " bytes in each allocation unit.\r\n");
    say(column(units, 13) + " allocation units available on disk.\r\n\r\n");
    say(serial);
    return 0;
}

}  // namespace

int cmd_format(const std::string& args) {
    std::string target, label;
    bool reserve = false;
    for (const std::string& w : split_words(args)) {
        std::string u = upper_case(w);
        if (u == "/B")
            reserve = true;
        else if (u.rfind("/V:", 0) == 0)
            label = u.substr(3);
        else if (u == "/Q" || u == "/U")
            ;  // every format here is a full one
        else if (w[0] == '/') {
            say("Invalid switch - " + w + "\r\n");
            return 1;
        } else if (target.empty())
            target = u;
        else {
            say("Too many parameters - " + w + "\r\n");
            return 1;
        }
    }
    if (target.empty()) {
        say("Required parameter missing\r\n");
        return 1;
    }
    if (target.size() != 2 || target[1] != ':' || target[0] < 'A' || target[0] > 'Z' || !drive(target[0])) {
        say("Invalid drive letter\r\n");
        return 1;
    }
    FatDrive* floppy = target[0] == 'A' ? as_floppy(drive('A')) : nullptr;
    if (!floppy) {
        say("Drive " + target + " is not a floppy disk drive\r\nFormat terminated.\r\n");
        return 1;
    }
    if (label.size() > 11) label.resize(11);
    for (char c : label)
        if (std::string("*?/|.,;:+=<>[]()&^\"\\").find(c) != std::string::npos || (unsigned char)c < ' ') {
            say("Invalid characters in volume label\r\n");
            return 1;
        }
    int result = 0;
    for (;;) {
        say("Insert new diskette for drive A:\r\nand press ENTER when ready...");
        std::string line;
        if (!read_line(line)) return 1;
        say("\r\n");
        result = format_once(*floppy, label, reserve);
        say("\r\nFormat another (Y/N)?");
        if (!read_line(line)) break;
        std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos || (line[first] != 'Y' && line[first] != 'y')) break;
    }
    return result;
}

}  // namespace host
