#include "platform/fat/fat_table.h"

#include <cstring>

namespace fat {
namespace {

uint32_t get32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// FSInfo sector signatures.
constexpr uint32_t FSI_LEAD = 0x41615252, FSI_STRUCT = 0x61417272, FSI_TRAIL = 0xAA550000;

bool fsinfo_valid(const uint8_t* s) {
    return get32(s) == FSI_LEAD && get32(s + 484) == FSI_STRUCT && get32(s + 508) == FSI_TRAIL;
}

}  // namespace

dosfs::Result FatTable::load(SectorDevice& dev, const Bpb& bpb) {
    dev_ = &dev;
    bpb_ = bpb;
    sectors_.clear();
    last_.at = nullptr;
    undo_.clear();
    undo_on_ = false;
    error_ = 0;
    max_cluster_ = bpb.clusters() + 2;
    fsinfo_ = false;
    free_count_ = next_free_ = disk_free_ = disk_next_ = FSINFO_UNKNOWN;
    // Only a power-of-two sector size parses as a volume.
    if (bpb.bytes_per_sector < SECTOR_SIZE || (bpb.bytes_per_sector & (bpb.bytes_per_sector - 1)))
        return dosfs::DEVICE_ERROR;
    for (sector_shift_ = 0; (1u << sector_shift_) < bpb.bytes_per_sector; ++sector_shift_) {}
    if (bpb.fat32() && bpb.fsinfo_sector) {
        uint8_t s[SECTOR_SIZE];
        if (dosfs::Result r = dev.read(bpb.fsinfo_sector * bpb.sector_ratio(), 1, s)) return r;
        if (fsinfo_valid(s)) {
            fsinfo_ = true;
            disk_free_ = get32(s + 488);
            disk_next_ = get32(s + 492);
            // Values that cannot be right count as unknown (and get mended).
            free_count_ = disk_free_ <= bpb.clusters() ? disk_free_ : FSINFO_UNKNOWN;
            next_free_ = valid(disk_next_) ? disk_next_ : FSINFO_UNKNOWN;
        }
    }
    return 0;
}

FatTable::Sector* FatTable::find_sector(uint32_t index) const {
    auto it = sectors_.find(index);
    if (it != sectors_.end()) {
        last_.index = index;
        last_.at = &it->second;
        return last_.at;
    }
    if (!dev_ || index >= bpb_.sectors_per_fat) return nullptr;
    // The sectors after it that are not read yet come along in the same
    // read (a floppy's whole FAT at once); if that fails, this one alone.
    constexpr uint32_t AHEAD = 16;
    uint32_t count = 1;
    while (count < AHEAD && index + count < bpb_.sectors_per_fat && !sectors_.count(index + count)) ++count;
    const std::size_t size = bpb_.bytes_per_sector;
    const uint32_t lba = (bpb_.fat_start() + bpb_.active_fat() * bpb_.sectors_per_fat + index) * bpb_.sector_ratio();
    std::vector<uint8_t> buf(count * size);
    if (count == 1 || dev_->read(lba, count * bpb_.sector_ratio(), buf.data()) != 0) {
        count = 1;
        if (dosfs::Result r = dev_->read(lba, bpb_.sector_ratio(), buf.data())) {
            if (!error_) error_ = r;
            return nullptr;
        }
    }
    for (uint32_t k = 0; k < count; ++k)
        sectors_[index + k].now.assign(buf.data() + k * size, buf.data() + (k + 1) * size);
    return &sectors_[index];
}

void FatTable::note_undo(uint32_t index) {
    if (undo_on_ && !undo_.count(index)) undo_[index] = sectors_[index].now;
}

void FatTable::put_byte(std::size_t offset, uint8_t value) {
    uint32_t index = uint32_t(offset >> sector_shift_);
    Sector* s = sector(index);
    if (!s) return;
    if (s->disk.empty()) s->disk.assign(bpb_.fat_count, s->now);
    note_undo(index);
    s->now[offset & (bpb_.bytes_per_sector - 1)] = value;
}

uint32_t FatTable::raw_get(uint32_t cluster) const {
    switch (bpb_.fat_bits) {
    case 12: {
        std::size_t at = std::size_t(cluster) * 3 / 2;
        unsigned v = unsigned(byte(at)) | unsigned(byte(at + 1)) << 8;
        return cluster & 1 ? v >> 4 : v & 0xFFF;
    }
    case 16: {
        std::size_t at = std::size_t(cluster) * 2;
        return uint32_t(byte(at)) | uint32_t(byte(at + 1)) << 8;
    }
    default: {
        std::size_t at = std::size_t(cluster) * 4;
        return uint32_t(byte(at)) | uint32_t(byte(at + 1)) << 8 | uint32_t(byte(at + 2)) << 16 |
               uint32_t(byte(at + 3)) << 24;
    }
    }
}

uint32_t FatTable::get(uint32_t cluster) const {
    std::size_t bytes_needed =
        bpb_.fat_bits == 12 ? (std::size_t(cluster) * 3 / 2 + 2) : (std::size_t(cluster) + 1) * (bpb_.fat_bits / 8);
    if (bytes_needed > std::size_t(bpb_.sectors_per_fat) * bpb_.bytes_per_sector) return FAT_BAD;
    dosfs::Result before = error_;
    uint32_t v = raw_get(cluster);
    if (error_ && !before) return FAT_BAD;
    switch (bpb_.fat_bits) {
    case 12:
        if (v >= 0xFF8) return FAT_EOC;
        if (v == 0xFF7) return FAT_BAD;
        return v;
    case 16:
        if (v >= 0xFFF8) return FAT_EOC;
        if (v == 0xFFF7) return FAT_BAD;
        return v;
    default: v &= 0x0FFFFFFF; return v >= 0x0FFFFFF8 ? FAT_EOC : v;
    }
}

void FatTable::set(uint32_t cluster, uint32_t value) {
    std::size_t limit = std::size_t(bpb_.sectors_per_fat) * bpb_.bytes_per_sector;
    if (fsinfo_ && free_count_ != FSINFO_UNKNOWN && cluster >= 2) {
        uint32_t old = get(cluster);
        if (old == FAT_FREE && value != FAT_FREE) --free_count_;
        if (old != FAT_FREE && value == FAT_FREE) ++free_count_;
    }
    switch (bpb_.fat_bits) {
    case 12: {
        std::size_t at = std::size_t(cluster) * 3 / 2;
        if (at + 2 > limit) return;
        unsigned v = value == FAT_EOC ? 0xFFF : value == FAT_BAD ? 0xFF7 : (value & 0xFFF);
        if (cluster & 1) {
            put_byte(at, uint8_t((byte(at) & 0x0F) | (v << 4)));
            put_byte(at + 1, uint8_t(v >> 4));
        } else {
            put_byte(at, uint8_t(v));
            put_byte(at + 1, uint8_t((byte(at + 1) & 0xF0) | (v >> 8)));
        }
        break;
    }
    case 16: {
        std::size_t at = std::size_t(cluster) * 2;
        if (at + 2 > limit) return;
        unsigned v = value == FAT_EOC ? 0xFFFF : value == FAT_BAD ? 0xFFF7 : (value & 0xFFFF);
        put_byte(at, uint8_t(v));
        put_byte(at + 1, uint8_t(v >> 8));
        break;
    }
    default: {
        std::size_t at = std::size_t(cluster) * 4;
        if (at + 4 > limit) return;
        // The top four bits are reserved and kept as they are.
        uint32_t v = (value & 0x0FFFFFFF) | (uint32_t(byte(at + 3)) & 0xF0) << 24;
        for (int i = 0; i < 4; ++i) put_byte(at + i, uint8_t(v >> (8 * i)));
        break;
    }
    }
}

uint32_t FatTable::free_clusters() const {
    if (fsinfo_ && free_count_ != FSINFO_UNKNOWN) return free_count_;
    // The raw entries: an unreadable one reads as all ones, not free.
    uint32_t n = 0;
    for (uint32_t c = 2; c < max_cluster_; ++c) n += (raw_get(c) & 0x0FFFFFFF) == 0;
    if (fsinfo_ && !error_) const_cast<FatTable*>(this)->free_count_ = n;
    return n;
}

dosfs::Result FatTable::chain(uint32_t first, std::vector<uint32_t>& out, uint32_t limit) const {
    out.clear();
    if (first == 0) return 0;
    uint32_t c = first;
    // A loop is found by a marker that moves to the walk's position at
    // every power of two of steps: at most a few times the chain's length.
    uint32_t marker = 0, power = 1;
    while (true) {
        if (!valid(c) || out.size() >= max_cluster_ || out.size() >= limit) return dosfs::DEVICE_ERROR;
        if (c == marker) return dosfs::DEVICE_ERROR;
        if (out.size() == power) {
            marker = c;
            power *= 2;
        }
        out.push_back(c);
        uint32_t next = get(c);
        if (error_) return error_;
        if (next == FAT_EOC) return 0;
        if (next == FAT_FREE || next == FAT_BAD) return dosfs::DEVICE_ERROR;
        c = next;
    }
}

std::vector<uint32_t> FatTable::allocate(uint32_t count, bool contiguous, uint32_t at) {
    std::vector<uint32_t> got;
    if (count == 0) return got;
    if (at) {
        if (!valid(at) || uint64_t(at) + count > max_cluster_) return got;
        for (uint32_t c = at; c < at + count; ++c)
            if (get(c) != FAT_FREE) return got;
        for (uint32_t c = at; c < at + count; ++c) got.push_back(c);
    } else {
        if (contiguous) {
            uint32_t run = 0;
            for (uint32_t c = 2; c < max_cluster_; ++c) {
                run = get(c) == FAT_FREE ? run + 1 : 0;
                if (run == count) {
                    for (uint32_t k = c + 1 - count; k <= c; ++k) got.push_back(k);
                    break;
                }
            }
        }
        if (got.empty()) {
            // FAT32 starts after its hint; the smaller FATs from the start.
            uint32_t start = 2;
            if (bpb_.fat32() && next_free_ != FSINFO_UNKNOWN && valid(next_free_ + 1)) start = next_free_ + 1;
            uint32_t span = max_cluster_ - 2;
            for (uint32_t k = 0; k < span && got.size() < count; ++k) {
                uint32_t c = 2 + (start - 2 + k) % span;
                if (get(c) == FAT_FREE) got.push_back(c);
            }
            if (got.size() < count) got.clear();
        }
    }
    if (error_) got.clear();
    for (std::size_t i = 0; i < got.size(); ++i) set(got[i], i + 1 < got.size() ? got[i + 1] : FAT_EOC);
    if (!got.empty() && fsinfo_) next_free_ = got.back();
    return got;
}

void FatTable::release(const std::vector<uint32_t>& chain) {
    for (uint32_t c : chain) set(c, FAT_FREE);
}

void FatTable::checkpoint() {
    undo_.clear();
    undo_on_ = true;
    undo_free_ = free_count_;
    undo_next_ = next_free_;
}

void FatTable::undo() {
    for (auto& u : undo_) sectors_[u.first].now = u.second;
    undo_.clear();
    free_count_ = undo_free_;
    next_free_ = undo_next_;
}

dosfs::Result FatTable::flush(SectorDevice& dev) {
    const uint32_t ratio = bpb_.sector_ratio();
    for (auto& entry : sectors_) {
        Sector& s = entry.second;
        if (s.disk.empty()) continue;
        for (unsigned copy = 0; copy < bpb_.fat_count; ++copy) {
            if (!bpb_.mirrored() && copy != bpb_.active_fat()) continue;
            std::vector<uint8_t>& disk = s.disk[copy];
            if (disk == s.now) continue;
            uint32_t lba = bpb_.fat_start() + copy * bpb_.sectors_per_fat + entry.first;
            if (dosfs::Result r = dev.write(lba * ratio, ratio, s.now.data())) return r;
            disk = s.now;
        }
    }
    if (fsinfo_ && (free_count_ != disk_free_ || next_free_ != disk_next_)) {
        uint8_t s[SECTOR_SIZE];
        uint32_t lba = bpb_.fsinfo_sector * ratio;
        if (dosfs::Result r = dev.read(lba, 1, s)) return r;
        if (!fsinfo_valid(s)) return 0;
        put32(s + 488, free_count_);
        put32(s + 492, next_free_);
        if (dosfs::Result r = dev.write(lba, 1, s)) return r;
        disk_free_ = free_count_;
        disk_next_ = next_free_;
    }
    return 0;
}

}  // namespace fat
