/*
 * Decides by what lies underneath, not by name, whether two drives share storage. storage_of gives
 * a plain file's own identity or whatever a device is stored on, hosts_of goes down from files to
 * the devices under them, and overlap compares two such sets. reach combines the three, and the
 * first relation that matches wins.
 */
#include "platform/host/storage.h"

namespace host {

namespace {

bool ranges_meet(const os::Storage::Extent& a, const os::Storage::Extent& b) {
    if (a.disk != b.disk) return false;
    const std::uint64_t whole = ~std::uint64_t(0);
    // Ends are exclusive, so 0+2048 and 2048+100 only touch. A count of ~0 gets the largest end,
    // because 2048 + ~0 would wrap to 2047.
    std::uint64_t a_end = a.count == whole ? whole : a.start + a.count;
    std::uint64_t b_end = b.count == whole ? whole : b.start + b.count;
    return a.start < b_end && b.start < a_end;
}

}  // namespace

os::Storage storage_of(const os::Info& info) {
    os::Storage s;
    if (info.kind == os::Kind::Device)
        os::add_device_storage(info.device, s);
    else
        s.files.push_back({info.volume, info.node});
    return s;
}

os::Storage hosts_of(const os::Storage& s) {
    os::Storage out;
    for (const auto& f : s.files) os::add_device_storage(f.volume, out);
    return out;
}

bool overlap(const os::Storage& a, const os::Storage& b) {
    for (const auto& x : a.files)
        for (const auto& y : b.files)
            if (x.volume == y.volume && x.node == y.node) return true;
    for (const auto& x : a.extents)
        for (const auto& y : b.extents)
            if (ranges_meet(x, y)) return true;
    return false;
}

Reach reach(const os::Info& a, const os::Info& c) {
    os::Storage a_is = storage_of(a), c_is = storage_of(c);
    if (overlap(a_is, c_is)) return Reach::Same;
    if (overlap(hosts_of(a_is), c_is)) return Reach::FileOf;
    if (overlap(a_is, hosts_of(c_is))) return Reach::Holder;
    return Reach::None;
}

}  // namespace host
