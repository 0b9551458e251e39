#include "platform/fat/format.h"

#include <cstring>
#include <vector>

#include "platform/common/ascii.h"
#include "platform/dos_types.h"
#include "platform/fat/directory.h"

namespace fat {
namespace {

// DOS's standard floppy formats, as its FORMAT writes them: Microsoft
// Knowledge Base article Q75131, "Standard Floppy Disk Formats Supported by
// MS-DOS" (two FATs and one reserved sector each).
struct Format {
    uint32_t sectors;
    unsigned per_cluster, root_entries, per_fat, per_track, heads, media;
    const char* name;  // as FORMAT names it in "Formatting 1.2M"
};
constexpr Format formats[] = {
    {320, 1, 64, 1, 8, 1, 0xFE, "160K"},     {360, 1, 64, 2, 9, 1, 0xFC, "180K"},
    {640, 2, 112, 1, 8, 2, 0xFF, "320K"},    {720, 2, 112, 2, 9, 2, 0xFD, "360K"},
    {1440, 2, 112, 3, 9, 2, 0xF9, "720K"},   {2400, 1, 224, 7, 15, 2, 0xF9, "1.2M"},
    {2880, 1, 224, 9, 18, 2, 0xF0, "1.44M"}, {5760, 2, 240, 9, 36, 2, 0xF0, "2.88M"},
};

}  // namespace

bool standard_format(uint32_t total_sectors, Bpb& out) {
    for (const Format& f : formats) {
        if (f.sectors != total_sectors) continue;
        out = Bpb{};
        out.total_sectors = f.sectors;
        out.sectors_per_cluster = f.per_cluster;
        out.root_entries = f.root_entries;
        out.sectors_per_fat = f.per_fat;
        out.sectors_per_track = f.per_track;
        out.heads = f.heads;
        out.media = f.media;
        return true;
    }
    return false;
}

const char* floppy_size_name(uint32_t total_sectors) {
    for (const Format& f : formats)
        if (f.sectors == total_sectors) return f.name;
    return nullptr;
}

bool is_floppy_size(unsigned long long bytes) {
    for (const Format& f : formats)
        if (bytes == (unsigned long long)f.sectors * 512) return true;
    return false;
}

int format_volume(SectorDevice& dev, const FormatOptions& options) {
    Bpb bpb;
    // The medium keeps its size; an empty one (a new image file) gets the default.
    uint32_t sectors = dev.sectors() ? dev.sectors() : DEFAULT_FLOPPY_SECTORS;
    if (!standard_format(sectors, bpb)) return dosfs::critical(dosfs::C_UNKNOWN_MEDIA);
    if (options.starting) options.starting(bpb);
    bpb.extended = true;
    bpb.serial = options.serial;
    std::string label;
    for (char c : options.label.substr(0, 11)) label += char(dos::ascii_upper(c));
    bpb.label = label.empty() ? "NO NAME" : label;
    bpb.label.resize(11, ' ');

    // The system area (reserved sector, FATs, root) is zeros but for the
    // first bytes of each FAT copy and of the root: each track is built from
    // them as it is written, so no copy of the area is held.
    // Every standard floppy format is FAT12: entry 0 holds the media byte,
    // entry 1 end-of-chain.
    const uint8_t fat_head[3] = {uint8_t(bpb.media), 0xFF, 0xFF};
    uint8_t root_head[3 * ENTRY_SIZE] = {};
    std::size_t slot = 0;
    if (options.reserve_system) {
        // Deleted entries keep the directory readable past them.
        root_head[0] = ENTRY_DELETED;
        root_head[32] = ENTRY_DELETED;
        slot = 2;
    }
    if (!label.empty()) {
        RawEntry e{root_head + slot * ENTRY_SIZE};
        std::memset(e.p, ' ', 11);
        std::memcpy(e.p, label.data(), label.size());
        e.set_attributes(dosfs::A_LABEL);
        e.stamp(false);
    }
    const uint32_t system_sectors = bpb.data_start();
    // Sector s of the system area into out (zeroed).
    auto system_sector = [&](uint32_t s, uint8_t* out) {
        for (unsigned copy = 0; copy < bpb.fat_count; ++copy)
            if (s == bpb.fat_start() + copy * bpb.sectors_per_fat) std::memcpy(out, fat_head, sizeof fat_head);
        if (s == bpb.root_start()) std::memcpy(out, root_head, sizeof root_head);
    };

    // Sector 0 first loses its old parameters, and gets the new ones last.
    uint8_t blank[SECTOR_SIZE] = {};
    if (int r = dev.write(0, 1, blank)) return r;
    // The data area is cleared too, as formatting every track of a real
    // floppy clears it, so no file of an old volume shows through the free
    // clusters of the new one; unless the medium already reads as zeros
    // there (an image file just made or extended): then it would only cost
    // time.
    const uint32_t per_track = bpb.sectors_per_track, tracks = bpb.total_sectors / per_track;
    std::vector<uint8_t> track(std::size_t(per_track) * SECTOR_SIZE);
    for (uint32_t t = 0; t < tracks; ++t) {
        uint32_t first = t == 0 ? 1 : t * per_track, end = (t + 1) * per_track;
        if (options.medium_zeroed && end > system_sectors) end = first > system_sectors ? first : system_sectors;
        if (first < end) {
            std::memset(track.data(), 0, track.size());
            for (uint32_t s = first; s < end && s < system_sectors; ++s)
                system_sector(s, track.data() + std::size_t(s - first) * SECTOR_SIZE);
            if (int r = dev.write(first, end - first, track.data())) return r;
        }
        if (options.progress) options.progress((t + 1) * 100 / tracks);
    }
    uint8_t boot[SECTOR_SIZE];
    make_boot_sector(bpb, boot);
    return dev.write(0, 1, boot);
}

}  // namespace fat
