#include "platform/disk/devices.h"

#include <algorithm>
#include <cstring>

#include "platform/dos_types.h"

namespace disk {

using dosfs::critical;
using fat::SECTOR_SIZE;

namespace {

constexpr uint32_t UNUSED = 0xFFFFFFFF;

bool inside(uint32_t lba, uint32_t count, uint32_t sectors) { return uint64_t(lba) + count <= sectors; }

}  // namespace

int RawDevice::read(uint32_t lba, uint32_t count, uint8_t* buf) {
    if (!inside(lba, count, sectors_)) return critical(dosfs::C_SECTOR_NOT_FOUND);
    return store_.read(base_ + uint64_t(lba) * SECTOR_SIZE, std::size_t(count) * SECTOR_SIZE, buf);
}

int RawDevice::write(uint32_t lba, uint32_t count, const uint8_t* buf) {
    if (!inside(lba, count, sectors_)) return critical(dosfs::C_SECTOR_NOT_FOUND);
    return store_.write(base_ + uint64_t(lba) * SECTOR_SIZE, std::size_t(count) * SECTOR_SIZE, buf);
}

int PartitionDevice::read(uint32_t lba, uint32_t count, uint8_t* buf) {
    if (!inside(lba, count, count_)) return critical(dosfs::C_SECTOR_NOT_FOUND);
    return below_.read(start_ + lba, count, buf);
}

int PartitionDevice::write(uint32_t lba, uint32_t count, const uint8_t* buf) {
    if (!inside(lba, count, count_)) return critical(dosfs::C_SECTOR_NOT_FOUND);
    return below_.write(start_ + lba, count, buf);
}

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint64_t be64(const uint8_t* p) { return uint64_t(be32(p)) << 32 | be32(p + 4); }
void put_be32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

uint32_t vhd_checksum(const uint8_t* data, std::size_t len, std::size_t checksum_at) {
    uint32_t sum = 0;
    for (std::size_t i = 0; i < len; ++i)
        if (i < checksum_at || i >= checksum_at + 4) sum += data[i];
    return ~sum;
}

std::string VhdDynamic::open(ByteStore& store, const uint8_t footer[512], std::unique_ptr<VhdDynamic>& dev) {
    std::unique_ptr<VhdDynamic> d(new VhdDynamic(store));
    std::memcpy(d->footer_, footer, 512);
    uint64_t size = store.size();
    if (size % SECTOR_SIZE != 0 || size < 3 * uint64_t(SECTOR_SIZE)) return "the VHD file has a broken length";
    d->end_ = size - SECTOR_SIZE;
    uint64_t header_at = be64(footer + 16);
    uint8_t header[1024];
    if (header_at % SECTOR_SIZE != 0 || header_at < SECTOR_SIZE || header_at > d->end_ - sizeof header)
        return "the VHD's dynamic header lies outside the file";
    if (store.read(header_at, sizeof header, header) != 0) return "the VHD's dynamic header cannot be read";
    if (std::memcmp(header, "cxsparse", 8) != 0) return "the VHD has no dynamic header";
    if (be32(header + 36) != vhd_checksum(header, sizeof header, 36))
        return "the VHD's dynamic header has a wrong checksum";
    uint32_t block_bytes = be32(header + 32);
    // A power of two from 4 KB (a bitmap of at least one byte per block)
    // to 256 MB: any other size breaks the bitmap arithmetic.
    if (block_bytes < 4096 || (block_bytes & (block_bytes - 1)) != 0 || block_bytes > (256u << 20))
        return "the VHD has an unusable block size (" + std::to_string(block_bytes) + " bytes)";
    d->block_sectors_ = block_bytes / SECTOR_SIZE;
    d->bitmap_sectors_ = (d->block_sectors_ / 8 + SECTOR_SIZE - 1) / SECTOR_SIZE;
    uint64_t disk_bytes = be64(footer + 48);
    uint64_t disk_sectors = std::min<uint64_t>(disk_bytes / SECTOR_SIZE, 0xFFFFFFFFu);
    uint64_t entries = be32(header + 28);
    if (entries * d->block_sectors_ < disk_sectors) return "the VHD's block table is smaller than the disk";
    uint64_t needed = (disk_sectors + d->block_sectors_ - 1) / d->block_sectors_;
    d->bat_offset_ = be64(header + 16);
    uint64_t bat_end = d->bat_offset_ + needed * 4;
    if (d->bat_offset_ < SECTOR_SIZE || bat_end > d->end_) return "the VHD's block table lies outside the file";
    // A new block's entry must never land in the header.
    if (d->bat_offset_ < header_at + sizeof header && header_at < bat_end)
        return "the VHD's block table overlaps its dynamic header";
    d->sectors_ = uint32_t(disk_sectors);
    std::vector<uint8_t> raw(std::size_t(needed) * 4);
    if (!raw.empty() && store.read(d->bat_offset_, raw.size(), raw.data()) != 0)
        return "the VHD's block table cannot be read";
    // Every allocated block lies between the metadata and the footer, and
    // no two overlap: a write can then never land on anything else.
    uint64_t metadata_end = std::max<uint64_t>(header_at + sizeof header, bat_end);
    uint64_t block_total = uint64_t(d->bitmap_sectors_ + d->block_sectors_) * SECTOR_SIZE;
    std::vector<uint64_t> starts;
    d->bat_.resize(std::size_t(needed));
    for (std::size_t i = 0; i < d->bat_.size(); ++i) {
        uint32_t e = be32(raw.data() + 4 * i);
        d->bat_[i] = e;
        if (e == UNUSED) continue;
        uint64_t at = uint64_t(e) * SECTOR_SIZE;
        if (at < metadata_end || at + block_total > d->end_) return "the VHD's block table points outside the file";
        starts.push_back(at);
    }
    std::sort(starts.begin(), starts.end());
    for (std::size_t i = 1; i < starts.size(); ++i)
        if (starts[i] - starts[i - 1] < block_total) return "the VHD's block table has overlapping blocks";
    dev = std::move(d);
    return "";
}

int VhdDynamic::bitmap(uint32_t block, std::vector<uint8_t>*& out) {
    auto it = bitmaps_.find(block);
    if (it == bitmaps_.end()) {
        std::vector<uint8_t> bits(std::size_t(bitmap_sectors_) * SECTOR_SIZE);
        if (int r = store_.read(uint64_t(bat_[block]) * SECTOR_SIZE, bits.size(), bits.data())) return r;
        it = bitmaps_.emplace(block, std::move(bits)).first;
    }
    out = &it->second;
    return 0;
}

int VhdDynamic::read(uint32_t lba, uint32_t count, uint8_t* buf) {
    if (!inside(lba, count, sectors_)) return critical(dosfs::C_SECTOR_NOT_FOUND);
    while (count > 0) {
        uint32_t block = lba / block_sectors_, within = lba % block_sectors_;
        uint32_t n = std::min(count, block_sectors_ - within);
        if (bat_[block] == UNUSED) {
            std::memset(buf, 0, std::size_t(n) * SECTOR_SIZE);
        } else {
            std::vector<uint8_t>* bits;
            if (int r = bitmap(block, bits)) return r;
            uint64_t data = (uint64_t(bat_[block]) + bitmap_sectors_ + within) * SECTOR_SIZE;
            if (int r = store_.read(data, std::size_t(n) * SECTOR_SIZE, buf)) return r;
            for (uint32_t i = 0; i < n; ++i) {
                uint32_t s = within + i;
                if (!((*bits)[s / 8] & (0x80 >> (s % 8))))
                    std::memset(buf + std::size_t(i) * SECTOR_SIZE, 0, SECTOR_SIZE);
            }
        }
        lba += n;
        count -= n;
        buf += std::size_t(n) * SECTOR_SIZE;
    }
    return 0;
}

int VhdDynamic::allocate(uint32_t block) {
    uint64_t at = end_;
    uint64_t new_end = at + uint64_t(bitmap_sectors_ + block_sectors_) * SECTOR_SIZE;
    if (new_end / SECTOR_SIZE > 0xFFFFFFFFu) return critical(dosfs::C_WRITE_FAULT);
    if (int r = store_.write(new_end, SECTOR_SIZE, footer_)) return r;
    // The space between is a hole of zeros; every sector of the block is
    // marked present, its data being those zeros until written.
    std::vector<uint8_t> bits(std::size_t(bitmap_sectors_) * SECTOR_SIZE, 0);
    std::memset(bits.data(), 0xFF, block_sectors_ / 8);
    if (block_sectors_ % 8) bits[block_sectors_ / 8] = uint8_t(0xFF00 >> (block_sectors_ % 8));
    if (int r = store_.write(at, bits.size(), bits.data())) return r;
    end_ = new_end;
    uint8_t entry[4];
    put_be32(entry, uint32_t(at / SECTOR_SIZE));
    if (int r = store_.write(bat_offset_ + uint64_t(block) * 4, 4, entry)) return r;
    bat_[block] = uint32_t(at / SECTOR_SIZE);
    bitmaps_[block] = std::move(bits);
    return 0;
}

int VhdDynamic::write(uint32_t lba, uint32_t count, const uint8_t* buf) {
    if (!inside(lba, count, sectors_)) return critical(dosfs::C_SECTOR_NOT_FOUND);
    if (!store_.writable()) return critical(dosfs::C_WRITE_PROTECT);
    while (count > 0) {
        uint32_t block = lba / block_sectors_, within = lba % block_sectors_;
        uint32_t n = std::min(count, block_sectors_ - within);
        if (bat_[block] == UNUSED)
            if (int r = allocate(block)) return r;
        uint64_t data = (uint64_t(bat_[block]) + bitmap_sectors_ + within) * SECTOR_SIZE;
        if (int r = store_.write(data, std::size_t(n) * SECTOR_SIZE, buf)) return r;
        std::vector<uint8_t>* bits;
        if (int r = bitmap(block, bits)) return r;
        bool changed = false;
        for (uint32_t s = within; s < within + n; ++s) {
            uint8_t mask = uint8_t(0x80 >> (s % 8));
            if (!((*bits)[s / 8] & mask)) {
                (*bits)[s / 8] |= mask;
                changed = true;
            }
        }
        if (changed)
            if (int r = store_.write(uint64_t(bat_[block]) * SECTOR_SIZE, bits->size(), bits->data())) return r;
        lba += n;
        count -= n;
        buf += std::size_t(n) * SECTOR_SIZE;
    }
    return 0;
}

}  // namespace disk
