// What a block device is stored on, as the kernel's device tree in sysfs
// tells it: a partition's range of its disk, a loop device's backing file,
// the devices a mapped or stacked device is made of.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/os.h"

namespace os {

namespace {

constexpr std::uint64_t WHOLE = ~std::uint64_t(0);
constexpr int MAX_DEPTH = 16;  // stacks deeper than this are not followed

std::string tree_root = "/sys";

std::string device_dir(std::uint64_t d) {
    return tree_root + "/dev/block/" + std::to_string(major(dev_t(d))) + ":" + std::to_string(minor(dev_t(d)));
}

bool exists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

// The first line of a small file.
bool read_line(const std::string& p, std::string& out) {
    int f = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (f < 0) return false;
    char buf[4096];
    ssize_t n = ::read(f, buf, sizeof buf);
    ::close(f);
    if (n <= 0) return false;
    out.assign(buf, static_cast<std::size_t>(n));
    out.resize(out.find('\n') == std::string::npos ? out.size() : out.find('\n'));
    return true;
}

// The decimal number a value starts with (sysfs ends its values with a line feed).
bool parse_number(const std::string& s, std::uint64_t& out) {
    if (s.empty() || s[0] < '0' || s[0] > '9') return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(s.c_str(), &end, 10);
    if (errno || end == s.c_str()) return false;
    out = v;
    return true;
}

bool read_number(const std::string& p, std::uint64_t& out) {
    std::string s;
    return read_line(p, s) && parse_number(s, out);
}

// "MAJ:MIN" as in a sysfs dev file.
bool read_dev(const std::string& p, std::uint64_t& out) {
    std::string s;
    if (!read_line(p, s)) return false;
    std::size_t colon = s.find(':');
    std::uint64_t maj = 0, min = 0;
    if (colon == std::string::npos || !parse_number(s.substr(0, colon), maj) || !parse_number(s.substr(colon + 1), min))
        return false;
    out = makedev(maj, min);
    return true;
}

void add(std::uint64_t d, Storage& s, int depth) {
    s.extents.push_back({d, 0, WHOLE});
    if (depth > MAX_DEPTH) return;
    std::string dir = device_dir(d);
    if (!exists(dir)) return;
    // A partition is a range of its disk.
    std::uint64_t start = 0, count = 0, parent = 0;
    std::string real;
    if (exists(dir + "/partition") && read_number(dir + "/start", start) && read_number(dir + "/size", count) &&
        real_path(dir, real) == 0 && read_dev(real.substr(0, real.rfind('/')) + "/dev", parent))
        s.extents.push_back({parent, start, count});
    // A loop device's file, which may itself be a device.
    std::string backing;
    struct stat st {};
    if (read_line(dir + "/loop/backing_file", backing) && ::stat(backing.c_str(), &st) == 0) {
        if (S_ISBLK(st.st_mode))
            add(st.st_rdev, s, depth + 1);
        else
            s.files.push_back({st.st_dev, st.st_ino});
    }
    // What a mapped or stacked device is made of.
    std::vector<std::string> below;
    list_folder(dir + "/slaves", [&](const char* name, bool, bool) { below.push_back(dir + "/slaves/" + name); });
    for (const std::string& b : below) {
        std::uint64_t under = 0;
        if (read_dev(b + "/dev", under)) add(under, s, depth + 1);
    }
}

}  // namespace

void add_device_storage(std::uint64_t device, Storage& storage) { add(device, storage, 0); }

void set_device_tree(const std::string& root) { tree_root = root.empty() ? "/sys" : root; }

}  // namespace os
