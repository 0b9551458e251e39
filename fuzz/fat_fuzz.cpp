// Feeds arbitrary bytes as a floppy or volume image to the FAT code: format
// detection, mount, a walk of every directory, every file read, and one
// small write (a new file, a directory, a deletion), then a second mount.
//
// The input is the image itself, or, when it starts with "SPRS", a sparse
// image: records of a 32-bit sector number, a 16-bit byte count and that
// many bytes, the rest zeros (so a seed for a large FAT32 volume stays
// small). The disk is as large as the input, or as the boot sector says
// when that is larger, up to 64 MB.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/fat/boot_sector.h"
#include "platform/fat/volume.h"
#include "platform/host/floppy.h"

namespace {

constexpr uint32_t MAX_SECTORS = 64u << 11;  // 64 MB

// Sectors held in a map: zeros where nothing was given or written.
class SparseDisk : public fat::SectorDevice {
public:
    explicit SparseDisk(uint32_t sectors) : sectors_(sectors) {}
    int read(uint32_t lba, uint32_t count, uint8_t* buf) override {
        if (uint64_t(lba) + count > sectors_) return dosfs::critical(dosfs::C_SECTOR_NOT_FOUND);
        for (uint32_t i = 0; i < count; ++i) {
            auto it = data_.find(lba + i);
            if (it == data_.end())
                std::memset(buf + i * 512, 0, 512);
            else
                std::memcpy(buf + i * 512, it->second.data(), 512);
        }
        return 0;
    }
    int write(uint32_t lba, uint32_t count, const uint8_t* buf) override {
        if (uint64_t(lba) + count > sectors_) return dosfs::critical(dosfs::C_SECTOR_NOT_FOUND);
        for (uint32_t i = 0; i < count; ++i) std::memcpy(data_[lba + i].data(), buf + i * 512, 512);
        return 0;
    }
    uint32_t sectors() const override { return sectors_; }
    void put(uint64_t offset, const uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            uint64_t at = offset + i;
            if (at / 512 >= sectors_) return;
            data_[uint32_t(at / 512)][at % 512] = p[i];
        }
    }

private:
    uint32_t sectors_;
    std::map<uint32_t, std::array<uint8_t, 512>> data_;
};

struct Piece {
    uint64_t offset;
    const uint8_t* bytes;
    std::size_t size;
};

std::vector<Piece> pieces(const uint8_t* data, std::size_t size, uint64_t& end) {
    std::vector<Piece> out;
    end = 0;
    if (size >= 4 && std::memcmp(data, "SPRS", 4) == 0) {
        std::size_t at = 4;
        while (at + 6 <= size) {
            uint32_t sector = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
                              uint32_t(data[at + 3]) << 24;
            std::size_t n = std::size_t(data[at + 4]) | std::size_t(data[at + 5]) << 8;
            at += 6;
            if (n > size - at) n = size - at;
            out.push_back({uint64_t(sector) * 512, data + at, n});
            end = std::max(end, uint64_t(sector) * 512 + n);
            at += n;
        }
    } else {
        out.push_back({0, data, size});
        end = size;
    }
    return out;
}

// Every directory below `path`, at most `budget` of them in all.
void walk(host::DeviceDrive& drive, fat::FatVolume& v, const dosfs::DosPath& path, int depth, int& budget,
          std::vector<dosfs::DosPath>& files, std::vector<dosfs::DosPath>& dirs) {
    if (depth > 6 || budget <= 0) return;
    --budget;
    std::vector<dosfs::DirEntry> entries;
    if (v.list(path, entries)) return;
    for (const dosfs::DirEntry& e : entries) {
        if (e.name == "." || e.name == ".." || (e.attributes & dosfs::A_LABEL)) continue;
        dosfs::DosPath p = path;
        p.push_back(e.name);
        if (e.attributes & dosfs::A_DIR) {
            dirs.push_back(p);
            walk(drive, v, p, depth + 1, budget, files, dirs);
        } else if (files.size() < 64) {
            files.push_back(p);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    uint64_t end;
    std::vector<Piece> parts = pieces(data, size, end);
    uint64_t sectors = (end + 511) / 512;
    // As large as the boot sector says, within reason.
    uint8_t boot[512] = {};
    for (const Piece& p : parts)
        for (std::size_t i = 0; i < p.size; ++i)
            if (p.offset + i < 512) boot[p.offset + i] = p.bytes[i];
    fat::Bpb bpb;
    if (fat::parse_boot_sector(boot, bpb)) {
        uint64_t claimed = uint64_t(bpb.total_sectors) * bpb.sector_ratio();
        if (claimed > sectors) sectors = claimed;
    }
    if (sectors == 0 || sectors > MAX_SECTORS) return 0;
    auto disk = std::make_shared<SparseDisk>(uint32_t(sectors));
    for (const Piece& p : parts) disk->put(p.offset, p.bytes, p.size);

    host::DeviceDrive drive(disk);
    (void)drive.foreign_contents();
    drive.with_volume([&](fat::FatVolume& v) {
        std::string label;
        v.label(label);
        (void)v.free_bytes();
        int budget = 40;
        std::vector<dosfs::DosPath> files, dirs;
        walk(drive, v, {}, 0, budget, files, dirs);
        for (const dosfs::DosPath& f : files) {
            std::string content;
            v.read_file(f, content);
            unsigned attributes;
            v.get_attributes(f, attributes);
        }
        uint8_t entry[32];
        for (std::size_t slot = 0; slot < 4; ++slot) v.root_entry(slot, entry);
        // One small write of each kind.
        v.write_file({"QB.TXT"}, "quillboot\r\n");
        v.make_dir({"QBDIR"});
        v.write_file({"QBDIR", "INNER.TXT"}, std::string(700, 'q'));
        if (!dirs.empty()) v.write_file({dirs[0].begin(), dirs[0].end()}, "x");
        if (!dirs.empty()) {
            dosfs::DosPath inside = dirs[0];
            inside.push_back("NEW.TXT");
            v.write_file(inside, "in a directory");
        }
        if (!files.empty()) {
            v.set_attributes(files[0], 0);
            v.remove_file(files[0]);
        }
        return 0;
    });
    // What the writes left must mount and read again without fault.
    drive.with_volume([&](fat::FatVolume& v) {
        int budget = 40;
        std::vector<dosfs::DosPath> files, dirs;
        walk(drive, v, {}, 0, budget, files, dirs);
        std::string content;
        v.read_file({"QB.TXT"}, content);
        return 0;
    });
    return 0;
}
