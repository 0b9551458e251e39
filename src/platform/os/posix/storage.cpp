// What a block device is stored on, as the kernel's device tree in sysfs
// tells it: a partition's range of its disk, a loop device's backing file,
// the devices a mapped or stacked device is made of.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/os.h"

namespace fs = std::filesystem;

namespace os {

namespace {

constexpr std::uint64_t WHOLE = ~std::uint64_t(0);
constexpr int MAX_DEPTH = 16;  // stacks deeper than this are not followed

std::string tree_root = "/sys";

fs::path device_dir(std::uint64_t d) {
    return tree_root + "/dev/block/" + std::to_string(major(dev_t(d))) + ":" + std::to_string(minor(dev_t(d)));
}

bool read_line(const fs::path& p, std::string& out) {
    std::ifstream in(p);
    return static_cast<bool>(std::getline(in, out));
}

bool read_number(const fs::path& p, std::uint64_t& out) {
    std::string s;
    if (!read_line(p, s)) return false;
    try {
        out = std::stoull(s);
    } catch (...) {
        return false;
    }
    return true;
}

// "MAJ:MIN" as in a sysfs dev file.
bool read_dev(const fs::path& p, std::uint64_t& out) {
    std::string s;
    if (!read_line(p, s)) return false;
    std::size_t colon = s.find(':');
    if (colon == std::string::npos) return false;
    try {
        out = makedev(std::stoul(s.substr(0, colon)), std::stoul(s.substr(colon + 1)));
    } catch (...) {
        return false;
    }
    return true;
}

void add(std::uint64_t d, Storage& s, int depth) {
    s.extents.push_back({d, 0, WHOLE});
    if (depth > MAX_DEPTH) return;
    fs::path dir = device_dir(d);
    std::error_code ec;
    if (!fs::exists(dir, ec)) return;
    // A partition is a range of its disk.
    std::uint64_t start = 0, count = 0, parent = 0;
    if (fs::exists(dir / "partition", ec) && read_number(dir / "start", start) && read_number(dir / "size", count) &&
        read_dev(fs::canonical(dir, ec).parent_path() / "dev", parent))
        s.extents.push_back({parent, start, count});
    // A loop device's file, which may itself be a device.
    std::string backing;
    struct stat st {};
    if (read_line(dir / "loop" / "backing_file", backing) && ::stat(backing.c_str(), &st) == 0) {
        if (S_ISBLK(st.st_mode))
            add(st.st_rdev, s, depth + 1);
        else
            s.files.push_back({st.st_dev, st.st_ino});
    }
    // What a mapped or stacked device is made of.
    for (const auto& e : fs::directory_iterator(dir / "slaves", ec)) {
        std::uint64_t below = 0;
        if (read_dev(e.path() / "dev", below)) add(below, s, depth + 1);
    }
}

}  // namespace

void add_device_storage(std::uint64_t device, Storage& storage) { add(device, storage, 0); }

void set_device_tree(const std::string& root) { tree_root = root.empty() ? "/sys" : root; }

}  // namespace os
