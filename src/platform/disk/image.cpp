/*
 * Tells the container by the marks at the start and end of the store, puts a sector device over
 * its data and settles which volume is C:. open_image first moves the store into the Image, then
 * open_container builds out.disk on a reference to it, and a chosen partition becomes out.window
 * on a reference to the disk. out.volume points to one of these two, so the Image has to outlive
 * its use. It is set as the last step of success and stays null when a Problem with text is
 * returned.
 */
#include "platform/disk/image.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/disk/mbr.h"

namespace disk {

namespace {

using fat::SECTOR_SIZE;

// A path as a shell word, for the command in a message.
std::string shell_word(const std::string& s) {
    // An empty path starts as not plain, so that it comes out as '' and still counts as one
    // argument.
    bool plain = !s.empty();
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._/-+:,@%=", c))) plain = false;
    if (plain) return s;
    std::string q = "'";
    // A single quote cannot be escaped inside single quotes, so it closes the quotes, adds \' and
    // opens them again: it's becomes 'it'\''s'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The name to convert to: the image's name with ".img" for its extension.
std::string raw_name(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    // A dot counts as an extension only after the last slash and not as the first character behind
    // it: /vm.d/disk becomes /vm.d/disk.img, and /vm/.disk becomes /vm/.disk.img.
    std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? path.substr(0, dot) : path;
    std::string out = stem + ".img";
    // An image already named c.img would be converted onto itself, so it gets c-raw.img.
    return out == path ? stem + "-raw.img" : out;
}

std::string convert_hint(const std::string& path) {
    return "convert it with: qemu-img convert -O raw " + shell_word(path) + " " + shell_word(raw_name(path));
}

Problem refuse(const std::string& what, const std::string& path) { return {false, what + "; " + convert_hint(path)}; }

bool valid_vhd_footer(const uint8_t f[512]) {
    return std::memcmp(f, "conectix", 8) == 0 && be32(f + 64) == vhd_checksum(f, 512, 64);
}

std::string hex2(unsigned v) {
    const char* digits = "0123456789ABCDEF";
    return {digits[(v >> 4) & 15], digits[v & 15]};
}

// The partition number the user gave: decimal digits only (no blanks, no
// sign), leading zeros not counted, 1 to 99; else 0.
unsigned parse_number(const char* s) {
    unsigned n = 0, digits = 0;
    for (std::size_t i = 0; s[i]; ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        if (n == 0 && s[i] == '0') continue;
        // Counts digits from the first nonzero one, so 007 gives 7 and 100 is refused at its third
        // digit; n cannot overflow however long the text is.
        if (++digits > 2) return 0;
        n = n * 10 + unsigned(s[i] - '0');
    }
    return n;
}

// True when sector 0 is a partition table with an entry that leads to a
// FAT volume: a PC takes C: from the table, whatever else the sector holds
// (such as a stale boot sector of a volume once made on the whole disk).
bool table_leads_to_fat(fat::SectorDevice& disk, const uint8_t s0[512]) {
    if (!looks_like_mbr(s0)) return false;
    std::vector<Partition> parts;
    // An unreadable table counts as leading nowhere; the caller then judges sector 0 by itself.
    if (read_partitions(disk, parts) != 0) return false;
    for (const Partition& p : parts) {
        uint8_t boot[512];
        // A start of 0 would find the boot sector under question and prove nothing. fits() has to
        // come before the cast below, because starts are 64 bits wide and device sectors 32. The
        // type byte is not asked here: the boot sector found decides.
        if (p.start == 0 || !PartitionDevice::fits(disk, p.start, p.sectors)) continue;
        if (disk.read(uint32_t(p.start), 1, boot) == 0 && looks_like_fat_boot_sector(boot)) return true;
    }
    return false;
}

// Finds out the container and builds out.disk over out.store.
Problem open_container(const std::string& path, Image& out) {
    ByteStore& store = *out.store;
    uint64_t size = store.size();
    // Also keeps size - 512 below from wrapping. In a file of exactly 512 bytes head and tail are
    // the same sector.
    if (size < SECTOR_SIZE) return {false, "the file is too small to be a disk image"};
    uint8_t head[512], tail[512];
    if (store.read(0, sizeof head, head) != 0 || store.read(size - 512, sizeof tail, tail) != 0)
        return {false, "the disk image cannot be read"};
    if (std::memcmp(head, "QFI\xfb", 4) == 0) {
        // Both formats share the mark; the big-endian version after it tells them apart, 1 being
        // qcow and higher ones qcow2.
        bool v1 = be32(head + 4) == 1;
        return refuse(std::string("disk image is in ") + (v1 ? "qcow" : "qcow2") + " format", path);
    }
    if (std::memcmp(head, "QED", 4) == 0) return refuse("disk image is in QED format", path);
    if (std::memcmp(head, "vhdxfile", 8) == 0) return refuse("disk image is in VHDX format", path);
    if (std::memcmp(head, "KDMV", 4) == 0 || std::memcmp(head, "COWD", 4) == 0 ||
        std::memcmp(head, "# Disk DescriptorFile", 21) == 0)
        return refuse("disk image is in VMDK format", path);
    if (std::memcmp(head + 0x40, "\x7f\x10\xda\xbe", 4) == 0) return refuse("disk image is in VDI format", path);

    // A fixed VHD has its footer at the end only, so the tail is looked at first. A VHD mark
    // without a valid footer at the end is refused here, as it would otherwise fall through to raw
    // and have its metadata served as disk sectors.
    const uint8_t* footer = nullptr;
    if (valid_vhd_footer(tail))
        footer = tail;
    else if (std::memcmp(tail, "conectix", 8) == 0 || std::memcmp(head, "conectix", 8) == 0)
        return {false, "the VHD footer is damaged (wrong checksum or missing)"};
    if (footer) {
        uint32_t type = be32(footer + 60);
        uint64_t disk_bytes = be64(footer + 48);
        if (type == 4) return refuse("disk image is a differencing VHD (it needs its parent image)", path);
        if (type == 2) {
            // The smaller of the footer's disk size and the file without its footer, so the footer
            // is never a sector of the disk: a file of 10486272 bytes for a disk of 10485760 gives
            // 20480 sectors. The cap keeps the count within 32 bits.
            uint64_t sectors = std::min<uint64_t>(std::min(disk_bytes, size - 512) / SECTOR_SIZE, 0xFFFFFFFFu);
            out.disk = std::make_unique<RawDevice>(store, 0, uint32_t(sectors));
            out.container = "fixed VHD";
            return {};
        }
        if (type == 3) {
            if (!valid_vhd_footer(head)) return {false, "the dynamic VHD's footer copy at its start is damaged"};
            std::unique_ptr<VhdDynamic> dev;
            // An empty string means success, with dev set.
            std::string why = VhdDynamic::open(store, footer, dev);
            if (!why.empty()) return {false, why};
            out.disk = std::move(dev);
            out.container = "dynamic VHD";
            return {};
        }
        return refuse("disk image is a VHD of unknown type " + std::to_string(type), path);
    }
    // Whatever showed no known mark is taken as raw; a last partial sector is dropped, so 1000
    // bytes make one sector.
    out.disk = std::make_unique<RawDevice>(store, 0, uint32_t(std::min<uint64_t>(size / SECTOR_SIZE, 0xFFFFFFFFu)));
    out.container = "raw";
    return {};
}

std::string describe(const Partition& p) {
    return "partition " + std::to_string(p.number) + " (type " + hex2(p.type) + "h)";
}

}  // namespace

Problem open_image(std::unique_ptr<ByteStore> store, const std::string& path, const char* partition, Image& out) {
    out = Image{};
    out.store = std::move(store);
    if (Problem p = open_container(path, out)) return p;
    fat::SectorDevice& disk = *out.disk;
    bool named = partition && *partition;
    // 0 stands for a bad number, which is why named is kept apart from wanted.
    unsigned wanted = named ? parse_number(partition) : 0;
    if (named && wanted == 0) return {true, "not a partition number (1-4 primary, 5 and up logical)"};

    uint8_t s0[512];
    // A fixed VHD that is nothing but its footer gets this far with zero sectors.
    if (disk.sectors() == 0 || disk.read(0, 1, s0) != 0) return {false, "the disk image is empty"};
    // A FAT boot sector at 0 is a volume without a partition table (its
    // own 55AA mark aside), unless a partition table there leads to a FAT
    // volume: then the table is what a PC reads.
    if (!table_leads_to_fat(disk, s0) && (looks_like_fat_boot_sector(s0) || !looks_like_mbr(s0))) {
        if (!looks_like_fat_boot_sector(s0)) {
            // Only a raw image gets the hint, since raw is also where an unrecognised format ends
            // up; a VHD was positively identified.
            if (out.container == "raw")
                return {false,
                        "neither a partition table nor a FAT volume found; if it is a disk image in another "
                        "format, " +
                            convert_hint(path)};
            return {false, "the " + out.container + " holds neither a partition table nor a FAT volume"};
        }
        if (named) return {true, "the disk image has no partition table, only one volume"};
        out.volume = out.disk.get();
        return {};
    }
    std::vector<Partition> parts;
    if (read_partitions(disk, parts) != 0) return {false, "the partition table cannot be read"};
    // Points into parts, which must not change from here on.
    const Partition* chosen = nullptr;
    if (named) {
        for (const Partition& p : parts)
            if (p.number == wanted) chosen = &p;
        if (!chosen) return {true, "the disk image has no partition " + std::to_string(wanted)};
        // A named partition may be of any other type, FAT or not; its boot sector is checked at
        // the end. The extended one is merely a frame around the logical ones.
        if (is_extended_type(chosen->type))
            return {true, "partition " + std::to_string(wanted) +
                              " is the extended partition; name a logical one (5 and up)"};
    } else {
        // The first active FAT primary wins, else the first FAT primary. With 1 of type 07 active,
        // 2 of type 06 and 3 of type 0C active, 3 is chosen; without the flag on 3 it is 2.
        // Logical partitions have to be named.
        for (const Partition& p : parts)
            if (p.number <= 4 && p.active && is_fat_type(p.type)) {
                chosen = &p;
                break;
            }
        for (const Partition& p : parts)
            if (!chosen && p.number <= 4 && is_fat_type(p.type)) chosen = &p;
        // A GPT disk carries a protective MBR entry of type EE; without this case the user would
        // just be told that no FAT partition was found.
        if (!chosen && !parts.empty() && parts[0].type == 0xEE)
            return {false, "the disk has a GPT partition table, which DOS cannot read; C: needs an MBR disk"};
        if (!chosen) {
            std::string found;
            for (const Partition& p : parts) found += (found.empty() ? "" : ", ") + describe(p);
            return {false, "no FAT partition in the partition table (found " + (found.empty() ? "none" : found) +
                               "); name one with QUILLBOOT_C_PARTITION=N"};
        }
    }
    // Has to come before the casts to 32 bits below. The problem is laid to the partition setting
    // if the user named the partition, else to the image.
    if (!PartitionDevice::fits(disk, chosen->start, chosen->sectors))
        return {named, describe(*chosen) + " runs past the end of the disk"};
    out.window = std::make_unique<PartitionDevice>(disk, uint32_t(chosen->start), uint32_t(chosen->sectors));
    // The type byte does not prove a volume: a partition that was never formatted has one too.
    uint8_t boot[512];
    if (out.window->read(0, 1, boot) != 0 || !looks_like_fat_boot_sector(boot))
        return {named, describe(*chosen) + " holds no FAT volume"};
    out.volume = out.window.get();
    out.partition = chosen->number;
    return {};
}

}  // namespace disk
