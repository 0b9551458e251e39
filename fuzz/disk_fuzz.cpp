// Feeds arbitrary bytes as a disk image to drive C:'s stack: the container
// (raw, VHD), the partition table and its extended chain, the choice of the
// volume, mounting, directory walks, file reads and one small write, all in
// memory. The first byte picks QUILLBOOT_C_PARTITION (0: DOS's choice, else
// 1-7); the rest is the image.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/disk/image.h"
#include "platform/fat/volume.h"

namespace {

// Bounds on the work per input, so a huge but valid volume cannot hang it.
constexpr std::size_t MAX_DEPTH = 4, MAX_ENTRIES = 64, MAX_FILES = 16;

void walk(fat::FatVolume& volume, dosfs::DosPath& path, std::size_t& files) {
    std::vector<dosfs::DirEntry> entries;
    if (volume.list(path, entries) != 0) return;
    std::size_t seen = 0;
    for (const dosfs::DirEntry& e : entries) {
        if (++seen > MAX_ENTRIES) break;
        if (e.name == "." || e.name == ".." || (e.attributes & dosfs::A_LABEL)) continue;
        path.push_back(e.name);
        if (e.attributes & dosfs::A_DIR) {
            if (path.size() < MAX_DEPTH) walk(volume, path, files);
        } else if (files++ < MAX_FILES) {
            std::string data;
            unsigned attributes = 0;
            volume.read_file(path, data);
            volume.get_attributes(path, attributes);
        }
        path.pop_back();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    unsigned pick = data[0] % 8;
    char setting[2] = {char('0' + pick), 0};
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    auto store = std::make_unique<disk::MemoryStore>(bytes);
    // A dynamic VHD grows by a block on the write; more is refused.
    store->set_limit(bytes.size() + (8u << 20));
    disk::Image image;
    if (disk::open_image(std::move(store), "fuzz.img", pick ? setting : nullptr, image)) return 0;
    fat::FatVolume volume(*image.volume);
    if (volume.mount() != 0) return 0;
    dosfs::DosPath path;
    std::size_t files = 0;
    walk(volume, path, files);
    volume.write_file({"QBFUZZ.TXT"}, "FILES=30\r\n");
    // On a damaged volume the file may share its clusters with others:
    // reading it back is for coverage, not checked.
    std::string back;
    volume.read_file({"QBFUZZ.TXT"}, back);
    volume.remove_file({"QBFUZZ.TXT"});
    return 0;
}
