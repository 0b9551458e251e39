#include "platform/fat/directory.h"

#include <cstring>

#include "platform/common/ascii.h"

namespace fat {
namespace {

void put16(uint8_t* p, unsigned v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

bool allowed(unsigned char c) {
    if (c >= 128) return true;
    if (c <= ' ') return false;
    return !std::strchr("\"*+,./:;<=>?[\\]|", c);
}

// Stored names are upper case, but a name written by another system may
// not be: compare as DOS would, case-insensitively.
bool same_name(const uint8_t* a, const uint8_t* b) {
    for (int i = 0; i < 11; ++i)
        if (dos::ascii_upper(a[i]) != dos::ascii_upper(b[i])) return false;
    return true;
}

}  // namespace

void RawEntry::set_first_cluster(uint32_t c) {
    put16(p + 26, c & 0xFFFF);
    if (fat32) put16(p + 20, c >> 16);
}

void RawEntry::set_size(uint32_t size) {
    put16(p + 28, size & 0xFFFF);
    put16(p + 30, size >> 16);
}

void RawEntry::stamp(bool created) {
    dosfs::LocalTime t = dosfs::now();
    int year = t.year;
    if (year < 1980) year = 1980;
    if (year > 2107) year = 2107;
    unsigned date = unsigned(year - 1980) << 9 | unsigned(t.month) << 5 | unsigned(t.day);
    unsigned time = unsigned(t.hour) << 11 | unsigned(t.minute) << 5 | unsigned(t.second / 2);
    put16(p + 22, time);
    put16(p + 24, date);
    put16(p + 18, date);  // last access
    if (created) {
        // Hundredths past the even second: 0..199.
        p[13] = uint8_t((t.second % 2) * 100 + (t.hundredths % 100));
        put16(p + 14, time);
        put16(p + 16, date);
    }
}

uint8_t long_name_checksum(const uint8_t name[11]) {
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i) sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + name[i]);
    return sum;
}

bool to_stored_name(const std::string& component, uint8_t out[11]) {
    std::memset(out, ' ', 11);
    if (component.empty() || component == "." || component == "..") return false;
    std::size_t dot = component.find('.');
    std::string base = component.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : component.substr(dot + 1);
    if (base.empty() || ext.find('.') != std::string::npos) return false;
    for (unsigned char c : base + ext)
        if (!allowed(c)) return false;
    for (std::size_t i = 0; i < base.size() && i < 8; ++i) out[i] = uint8_t(dos::ascii_upper(base[i]));
    for (std::size_t i = 0; i < ext.size() && i < 3; ++i) out[8 + i] = uint8_t(dos::ascii_upper(ext[i]));
    if (out[0] == ENTRY_DELETED) out[0] = 0x05;  // stored form of a leading E5h
    return true;
}

std::string from_stored_name(const uint8_t name[11]) {
    std::string base(reinterpret_cast<const char*>(name), 8), ext(reinterpret_cast<const char*>(name + 8), 3);
    if (!base.empty() && base[0] == 0x05) base[0] = char(ENTRY_DELETED);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    return ext.empty() ? base : base + "." + ext;
}

dosfs::Result Directory::load(SectorDevice& dev, const Bpb& bpb, const FatTable& fat, uint32_t first_cluster) {
    first_cluster_ = first_cluster;
    bytes_per_sector_ = bpb.bytes_per_sector;
    fat32_ = bpb.fat32();
    lbas_.clear();
    data_.clear();
    chain_start_ = first_cluster ? first_cluster : bpb.fat32() ? bpb.root_cluster : 0;
    limit_ = chain_start_ == 0 ? bpb.root_entries : SIZE_MAX;
    if (chain_start_ == 0) {
        for (uint32_t s = 0; s < bpb.root_sectors(); ++s) lbas_.push_back(bpb.root_start() + s);
    } else {
        std::vector<uint32_t> clusters;
        uint32_t limit =
            uint32_t((uint64_t(MAX_DIR_ENTRIES) * ENTRY_SIZE + bpb.cluster_bytes() - 1) / bpb.cluster_bytes());
        if (dosfs::Result r = fat.chain(chain_start_, clusters, limit)) return r;
        for (uint32_t c : clusters)
            for (uint32_t s = 0; s < bpb.sectors_per_cluster; ++s) lbas_.push_back(bpb.cluster_lba(c) + s);
    }
    data_.assign(lbas_.size() * bytes_per_sector_, 0);
    // Read runs of consecutive sectors at once.
    const uint32_t ratio = bpb.sector_ratio();
    for (std::size_t i = 0; i < lbas_.size();) {
        std::size_t j = i + 1;
        while (j < lbas_.size() && lbas_[j] == lbas_[j - 1] + 1) ++j;
        if (dosfs::Result r = dev.read(lbas_[i] * ratio, uint32_t(j - i) * ratio, data_.data() + i * bytes_per_sector_))
            return r;
        i = j;
    }
    return 0;
}

long Directory::find(const uint8_t name[11]) {
    for (std::size_t i = 0; i < count(); ++i) {
        RawEntry e = entry(i);
        if (e.end()) break;
        if (e.deleted() || e.long_name() || (e.attributes() & dosfs::A_LABEL)) continue;
        if (same_name(e.p, name)) return long(i);
    }
    return -1;
}

long Directory::free_slot() {
    for (std::size_t i = 0; i < count(); ++i) {
        RawEntry e = entry(i);
        if (e.end() || e.deleted()) return long(i);
    }
    return -1;
}

dosfs::Result Directory::write_entry(SectorDevice& dev, std::size_t i) {
    std::size_t sector = i * ENTRY_SIZE / bytes_per_sector_;
    uint32_t ratio = bytes_per_sector_ / SECTOR_SIZE;
    return dev.write(lbas_[sector] * ratio, ratio, data_.data() + sector * bytes_per_sector_);
}

void Directory::extend(const Bpb& bpb, uint32_t cluster) {
    for (uint32_t s = 0; s < bpb.sectors_per_cluster; ++s) lbas_.push_back(bpb.cluster_lba(cluster) + s);
    data_.resize(lbas_.size() * bytes_per_sector_, 0);
}

}  // namespace fat
