#include "platform/fat/fat_table.h"

#include <cstring>

#include "platform/host/drive.h"

namespace fat {

int FatTable::load(SectorDevice& dev, const Bpb& bpb) {
    bpb_ = bpb;
    table_.assign(std::size_t(bpb.sectors_per_fat) * SECTOR_SIZE, 0);
    if (int r = dev.read(bpb.fat_start(), bpb.sectors_per_fat, table_.data())) return r;
    copies_.assign(bpb.fat_count, table_);
    max_cluster_ = bpb.clusters() + 2;
    return 0;
}

void FatTable::init(const Bpb& bpb) {
    bpb_ = bpb;
    table_.assign(std::size_t(bpb.sectors_per_fat) * SECTOR_SIZE, 0);
    // Pretend the disk holds something else so that flush writes every sector.
    copies_.assign(bpb.fat_count, std::vector<uint8_t>(table_.size(), 0xA5));
    max_cluster_ = bpb.clusters() + 2;
    set(0, uint16_t(0xF00 | bpb.media));
    set(1, FAT_EOC);
}

uint16_t FatTable::get(uint32_t cluster) const {
    std::size_t at = cluster * 3 / 2;
    unsigned v = unsigned(table_[at]) | unsigned(table_[at + 1]) << 8;
    return uint16_t(cluster & 1 ? v >> 4 : v & 0xFFF);
}

void FatTable::set(uint32_t cluster, uint16_t value) {
    std::size_t at = cluster * 3 / 2;
    value &= 0xFFF;
    if (cluster & 1) {
        table_[at] = uint8_t((table_[at] & 0x0F) | (value << 4));
        table_[at + 1] = uint8_t(value >> 4);
    } else {
        table_[at] = uint8_t(value);
        table_[at + 1] = uint8_t((table_[at + 1] & 0xF0) | (value >> 8));
    }
}

uint32_t FatTable::free_clusters() const {
    uint32_t n = 0;
    for (uint32_t c = 2; c < max_cluster_; ++c) n += get(c) == FAT_FREE;
    return n;
}

int FatTable::chain(uint32_t first, std::vector<uint32_t>& out) const {
    out.clear();
    if (first == 0) return 0;
    uint32_t c = first;
    while (true) {
        if (!valid(c) || out.size() >= max_cluster_) return host::DEVICE_ERROR;
        out.push_back(c);
        uint16_t next = get(c);
        if (next >= 0xFF8) return 0;
        if (next == FAT_FREE || next == FAT_BAD) return host::DEVICE_ERROR;
        c = next;
    }
}

std::vector<uint32_t> FatTable::allocate(uint32_t count, bool contiguous, uint32_t at) {
    std::vector<uint32_t> got;
    if (count == 0) return got;
    auto run_free = [&](uint32_t from) {
        if (from + count > max_cluster_) return false;
        for (uint32_t c = from; c < from + count; ++c)
            if (get(c) != FAT_FREE) return false;
        return true;
    };
    if (at) {
        if (!valid(at) || !run_free(at)) return got;
        for (uint32_t c = at; c < at + count; ++c) got.push_back(c);
    } else if (contiguous) {
        for (uint32_t c = 2; c < max_cluster_ && got.empty(); ++c)
            if (run_free(c))
                for (uint32_t k = c; k < c + count; ++k) got.push_back(k);
    }
    if (got.empty() && !at) {
        for (uint32_t c = 2; c < max_cluster_ && got.size() < count; ++c)
            if (get(c) == FAT_FREE) got.push_back(c);
        if (got.size() < count) got.clear();
    }
    for (std::size_t i = 0; i < got.size(); ++i) set(got[i], i + 1 < got.size() ? uint16_t(got[i + 1]) : FAT_EOC);
    return got;
}

void FatTable::release(const std::vector<uint32_t>& chain) {
    for (uint32_t c : chain) set(c, FAT_FREE);
}

int FatTable::flush(SectorDevice& dev) {
    for (unsigned copy = 0; copy < copies_.size(); ++copy) {
        std::vector<uint8_t>& disk = copies_[copy];
        for (unsigned s = 0; s < bpb_.sectors_per_fat; ++s) {
            std::size_t off = std::size_t(s) * SECTOR_SIZE;
            if (std::memcmp(disk.data() + off, table_.data() + off, SECTOR_SIZE) == 0) continue;
            uint32_t lba = bpb_.fat_start() + copy * bpb_.sectors_per_fat + s;
            if (int r = dev.write(lba, 1, table_.data() + off)) return r;
            std::memcpy(disk.data() + off, table_.data() + off, SECTOR_SIZE);
        }
    }
    return 0;
}

}  // namespace fat
