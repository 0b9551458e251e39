#include "platform/host/storage.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace host {

namespace {

constexpr uint64_t WHOLE = UINT64_MAX;
constexpr int MAX_DEPTH = 16;  // stacks deeper than this are not followed

std::string sysfs_root = "/sys";

std::string sysfs_dir(dev_t d) {
    return sysfs_root + "/dev/block/" + std::to_string(major(d)) + ":" + std::to_string(minor(d));
}

bool read_line(const fs::path& p, std::string& out) {
    std::ifstream in(p);
    return static_cast<bool>(std::getline(in, out));
}

bool read_number(const fs::path& p, uint64_t& out) {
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
bool read_dev(const fs::path& p, dev_t& out) {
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

void add_device(dev_t d, Storage& s, int depth);

void add_stat(const struct stat& st, Storage& s, int depth) {
    if (S_ISBLK(st.st_mode))
        add_device(st.st_rdev, s, depth);
    else
        s.files.push_back({st.st_dev, st.st_ino});
}

void add_device(dev_t d, Storage& s, int depth) {
    s.extents.push_back({d, 0, WHOLE});
    if (depth > MAX_DEPTH) return;
    fs::path dir = sysfs_dir(d);
    std::error_code ec;
    if (!fs::exists(dir, ec)) return;
    // A partition is a range of its disk.
    uint64_t start = 0, count = 0;
    dev_t parent{};
    if (fs::exists(dir / "partition", ec) && read_number(dir / "start", start) && read_number(dir / "size", count) &&
        read_dev(fs::canonical(dir, ec).parent_path() / "dev", parent))
        s.extents.push_back({parent, start, count});
    // A loop device's file, which may itself be a device.
    std::string backing;
    struct stat st {};
    if (read_line(dir / "loop" / "backing_file", backing) && ::stat(backing.c_str(), &st) == 0)
        add_stat(st, s, depth + 1);
    // What a mapped or stacked device is made of.
    for (const auto& e : fs::directory_iterator(dir / "slaves", ec)) {
        dev_t below{};
        if (read_dev(e.path() / "dev", below)) add_device(below, s, depth + 1);
    }
}

bool ranges_meet(const Storage::Extent& a, const Storage::Extent& b) {
    if (a.disk != b.disk) return false;
    uint64_t a_end = a.count == WHOLE ? WHOLE : a.start + a.count;
    uint64_t b_end = b.count == WHOLE ? WHOLE : b.start + b.count;
    return a.start < b_end && b.start < a_end;
}

}  // namespace

Storage storage_of(const struct stat& st) {
    Storage s;
    add_stat(st, s, 0);
    return s;
}

Storage device_storage(dev_t d) {
    Storage s;
    add_device(d, s, 0);
    return s;
}

Storage hosts_of(const Storage& s) {
    Storage out;
    for (const auto& f : s.files) add_device(f.dev, out, 0);
    return out;
}

bool overlap(const Storage& a, const Storage& b) {
    for (const auto& x : a.files)
        for (const auto& y : b.files)
            if (x.dev == y.dev && x.ino == y.ino) return true;
    for (const auto& x : a.extents)
        for (const auto& y : b.extents)
            if (ranges_meet(x, y)) return true;
    return false;
}

Reach reach(const struct stat& a, const struct stat& c) {
    Storage a_is = storage_of(a), c_is = storage_of(c);
    if (overlap(a_is, c_is)) return Reach::Same;
    if (overlap(hosts_of(a_is), c_is)) return Reach::FileOf;
    if (overlap(a_is, hosts_of(c_is))) return Reach::Holder;
    return Reach::None;
}

void set_sysfs_root(const std::string& root) { sysfs_root = root; }

}  // namespace host
