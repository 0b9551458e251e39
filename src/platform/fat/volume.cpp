/*
 * Turns DOS paths into directory entries, cluster chains and finally sector reads and writes. A
 * path is walked from the cached root down; lookups use that root in place, while changes made by
 * path work on a copy of the directory, which RootSync puts back into the cache on success.
 * Changes that allocate follow a fixed course: checkpoint the FAT, allocate in memory, write the
 * data, flush the FAT, then write the directory entry. mount must have succeeded first, since path
 * and root operations depend on the boot parameters and the FAT state it sets up.
 */
#include "platform/fat/volume.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace fat {

using dosfs::A_ARCH;
using dosfs::A_DIR;
using dosfs::A_HIDDEN;
using dosfs::A_LABEL;
using dosfs::A_RDONLY;
using dosfs::A_SYSTEM;
using dosfs::C_GENERAL;
using dosfs::critical;
using dosfs::DEVICE_ERROR;
using dosfs::E_ACCESS;
using dosfs::E_NOT_FOUND;
using dosfs::E_PATH_NOT_FOUND;

Result FatVolume::mount() {
    // Dropped before anything is read, so that a mount that fails cannot leave the previous
    // medium's root cached.
    root_.reset();
    uint8_t sector[SECTOR_SIZE];
    if (Result r = dev_.read(0, 1, sector)) return r;
    if (!parse_boot_sector(sector, bpb_) || !fits_device(bpb_, dev_.sectors())) return critical(C_GENERAL);
    return fat_.load(dev_, bpb_);
}

// Scales logical sectors to the device's 512-byte ones: with a ratio of 4, two sectors from 10
// become eight from 40. buf must hold the scaled count.
int FatVolume::read_sectors(uint32_t lba, uint32_t count, uint8_t* buf) {
    return dev_.read(lba * bpb_.sector_ratio(), count * bpb_.sector_ratio(), buf);
}

int FatVolume::write_sectors(uint32_t lba, uint32_t count, const uint8_t* buf) {
    return dev_.write(lba * bpb_.sector_ratio(), count * bpb_.sector_ratio(), buf);
}

// Loads into a local object first, so a failed load leaves root_ empty and the next call tries
// again. The pointer handed out is good only until root_ is reset, by a mount or a failed change.
int FatVolume::root(Directory*& dir) {
    if (!root_) {
        auto loaded = std::make_unique<Directory>();
        if (int r = loaded->load(dev_, bpb_, fat_, 0)) return r;
        root_ = std::move(loaded);
    }
    dir = root_.get();
    return 0;
}

// A change to a directory keeps the root kept for the mount in step: the
// root as written once the change went through, read again after a failure.
struct FatVolume::RootSync {
    std::unique_ptr<Directory>& root;
    const Directory& dir;
    bool done = false;
    // Passes the result through, so a caller can wrap its last return in it. A return that
    // bypasses finish counts as a failure.
    int finish(int r) {
        done = r == 0;
        return r;
    }
    // After a failure the copy and the disk may differ, so the cached root is dropped and the next
    // root() reads it again. A successful change to a subdirectory leaves the cached root alone.
    ~RootSync() {
        if (!done)
            root.reset();
        else if (dir.root() && root)
            *root = dir;
    }
};

// Walks the path one component at a time, reading each subdirectory into the same scratch. An
// empty path gives the cached root itself, so the caller must not change what dir points to.
int FatVolume::look_in(const DosPath& path, Directory*& dir, Directory& scratch) {
    if (int r = root(dir)) return r;
    for (const std::string& part : path) {
        uint8_t name[11];
        if (!to_stored_name(part, name)) return E_PATH_NOT_FOUND;
        long i = dir->find(name);
        if (i < 0 || !(dir->entry(std::size_t(i)).attributes() & A_DIR)) return E_PATH_NOT_FOUND;
        // Taken out before the load below: from the second component on, dir is scratch itself,
        // and loading overwrites the entry.
        uint32_t first = dir->entry(std::size_t(i)).first_cluster();
        // ".." of a first-level directory points at the root as cluster 0.
        if (first == 0 || (bpb_.fat32() && first == bpb_.root_cluster)) first = 0;
        if (int r = scratch.load(dev_, bpb_, fat_, first)) return r;
        dir = &scratch;
    }
    return 0;
}

int FatVolume::open_dir(const DosPath& path, Directory& dir) {
    Directory* found;
    if (int r = look_in(path, found, dir)) return r;
    // A path with components was already loaded straight into dir; only the cached root needs
    // copying.
    if (found != &dir) dir = *found;
    return 0;
}

// dir may end up pointing into scratch, so scratch must live as long as dir is used. A missing
// parent gives E_PATH_NOT_FOUND, a missing last name E_NOT_FOUND. The root itself has no entry,
// hence the refusal of an empty path.
int FatVolume::look_up(const DosPath& path, Directory*& dir, Directory& scratch, long& slot) {
    if (path.empty()) return E_PATH_NOT_FOUND;
    if (int r = look_in(DosPath(path.begin(), path.end() - 1), dir, scratch)) return r;
    uint8_t name[11];
    if (!to_stored_name(path.back(), name)) return E_PATH_NOT_FOUND;
    slot = dir->find(name);
    return slot < 0 ? E_NOT_FOUND : 0;
}

// Does not check that the name exists: write_file and make_dir go on when it is absent, and
// find_entry adds the check.
int FatVolume::locate(const DosPath& path, Directory& dir, uint8_t name[11]) {
    if (path.empty()) return E_PATH_NOT_FOUND;
    if (int r = open_dir(DosPath(path.begin(), path.end() - 1), dir)) return r;
    if (!to_stored_name(path.back(), name)) return E_PATH_NOT_FOUND;
    return 0;
}

int FatVolume::read_chain(const std::vector<uint32_t>& clusters, std::size_t bytes, std::string& out) {
    const std::size_t cb = bpb_.cluster_bytes();
    // A chain too short for the recorded size is an error; clusters beyond the size are simply not
    // read.
    if (clusters.size() * cb < bytes) return DEVICE_ERROR;
    // Rounded up, since whole clusters are read: 5000 bytes in 2048-byte clusters need 3, and the
    // 6144 bytes read are cut back to 5000 below.
    std::size_t needed = (bytes + cb - 1) / cb;
    std::string buf(needed * cb, '\0');
    auto* p = reinterpret_cast<uint8_t*>(buf.data());
    // Neighbouring clusters are joined into one device read: the chain 5, 6, 7, 10 takes two
    // reads, one of three clusters and one of one.
    for (std::size_t i = 0; i < needed;) {
        std::size_t j = i + 1;
        while (j < needed && clusters[j] == clusters[j - 1] + 1) ++j;
        if (int r =
                read_sectors(bpb_.cluster_lba(clusters[i]), uint32_t((j - i) * bpb_.sectors_per_cluster), p + i * cb))
            return r;
        i = j;
    }
    buf.resize(bytes);
    // Swapped in only at the end, so a read error leaves the caller's string untouched.
    out.swap(buf);
    return 0;
}

// The whole clusters straight from data; a last one that data fills only
// in part (or not at all) from a cluster's buffer, zeros after the data.
int FatVolume::write_chain(const std::vector<uint32_t>& clusters, const std::string& data) {
    const std::size_t cb = bpb_.cluster_bytes();
    // With 5000 bytes, three clusters and 2048 bytes per cluster, full is 2; the third cluster
    // gets the remaining 904 bytes and 1144 zeros.
    const std::size_t full = std::min(clusters.size(), data.size() / cb);
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    for (std::size_t i = 0; i < full;) {
        std::size_t j = i + 1;
        while (j < full && clusters[j] == clusters[j - 1] + 1) ++j;
        if (int r =
                write_sectors(bpb_.cluster_lba(clusters[i]), uint32_t((j - i) * bpb_.sectors_per_cluster), p + i * cb))
            return r;
        i = j;
    }
    if (full == clusters.size()) return 0;
    std::vector<uint8_t> last(cb);
    for (std::size_t i = full; i < clusters.size(); ++i) {
        // from is held at the end of the data, so n is 0 for clusters wholly past it and they are
        // written as zeros.
        std::size_t from = std::min(data.size(), i * cb), n = std::min(data.size() - from, cb);
        std::fill(last.begin(), last.end(), 0);
        if (n) std::memcpy(last.data(), p + from, n);
        if (int r = write_sectors(bpb_.cluster_lba(clusters[i]), bpb_.sectors_per_cluster, last.data())) return r;
    }
    return 0;
}

// With no data, write_chain has no full clusters and sends each one through its zeroed buffer.
int FatVolume::clear_clusters(const std::vector<uint32_t>& clusters) { return write_chain(clusters, std::string()); }

// Needed once a flush may have put part of the change on the disk; before that, undoing the FAT in
// memory is enough.
void FatVolume::roll_back() {
    fat_.undo();
    fat_.flush(dev_);  // best effort: the caller reports the first failure
}

// The caller must have set a checkpoint, because the link to the new cluster is made in the FAT in
// memory and has to be undone if a later step fails.
int FatVolume::grow_for_slot(Directory& dir, long& slot, std::vector<uint32_t>& grown) {
    if (!dir.growable() || dir.count() >= MAX_DIR_ENTRIES) return E_ACCESS;
    std::vector<uint32_t> dir_chain;
    if (int r = fat_.chain(dir.chain_start(), dir_chain)) return r;
    grown = fat_.allocate(1, false);
    // An empty result means either a fault while reading the FAT or no free cluster; the stored
    // error tells them apart.
    if (grown.empty()) return fat_.error() ? fat_.error() : E_DISK_FULL;
    fat_.set(dir_chain.back(), grown[0]);
    // One past the present last entry. It becomes usable only when the caller extends dir, after
    // commit_chain has succeeded.
    slot = long(dir.count());
    return 0;
}

int FatVolume::commit_chain(const std::vector<uint32_t>& clusters, const std::string& data,
                            const std::vector<uint32_t>& grown) {
    int r = write_chain(clusters, data);
    // Old contents of the added cluster would otherwise be read as directory entries once the FAT
    // links it in.
    if (!r && !grown.empty()) r = clear_clusters(grown);
    if (r) {
        // Nothing of the FAT has been flushed yet, so undoing it in memory suffices.
        fat_.undo();
        return r;
    }
    // A flush can fail after writing some of its sectors, so here the old FAT is also written
    // back.
    if ((r = fat_.flush(dev_))) roll_back();
    return r;
}

// The counterpart of look_up for callers that change the entry: dir is a copy of its own, even for
// the root.
int FatVolume::find_entry(const DosPath& path, Directory& dir, long& slot) {
    uint8_t name[11];
    if (int r = locate(path, dir, name)) return r;
    slot = dir.find(name);
    return slot < 0 ? E_NOT_FOUND : 0;
}

Result FatVolume::read_file(const DosPath& path, std::string& data) {
    Directory *dir, scratch;
    long i;
    if (int r = look_up(path, dir, scratch, i)) return r;
    RawEntry e = dir->entry(std::size_t(i));
    if (e.attributes() & A_DIR) return E_ACCESS;
    std::vector<uint32_t> clusters;
    if (int r = fat_.chain(e.first_cluster(), clusters)) return r;
    return read_chain(clusters, e.size(), data);
}

// Reads no file data and leaves checking the first cluster to read_piece. An empty file may have
// first cluster 0, because read_piece returns before using it.
Result FatVolume::open_cursor(const DosPath& path, FileCursor& cursor) {
    Directory *dir, scratch;
    long i;
    if (int r = look_up(path, dir, scratch, i)) return r;
    RawEntry e = dir->entry(std::size_t(i));
    if (e.attributes() & A_DIR) return E_ACCESS;
    cursor = FileCursor{};
    cursor.first = cursor.cluster = e.first_cluster();
    cursor.size = e.size();
    return 0;
}

Result FatVolume::read_piece(FileCursor& cursor, uint8_t* buf, std::size_t n, std::size_t& got) {
    got = 0;
    if (cursor.pos >= cursor.size || n == 0) return 0;
    const uint32_t cb = bpb_.cluster_bytes();
    // The chain is followed at the start of the next call, not at the end of the one that filled
    // the cluster, so a file ending exactly on a cluster boundary never asks for a further
    // cluster.
    if (cursor.pos > 0 && cursor.pos % cb == 0) {
        // On to the next cluster of the chain.
        uint32_t next = fat_.get(cursor.cluster);
        if (next == FAT_EOC || next == FAT_FREE || next == FAT_BAD) return DEVICE_ERROR;
        cursor.cluster = next;
        // A chain cannot have more links than the volume has clusters unless it loops.
        if (++cursor.steps > bpb_.clusters()) return DEVICE_ERROR;
    }
    // Data clusters are numbered from 2: with 100 clusters, 2 to 101 are valid. This also catches
    // an entry with a size but first cluster 0.
    if (cursor.cluster < 2 || cursor.cluster >= bpb_.clusters() + 2) return DEVICE_ERROR;
    const uint32_t within = cursor.pos % cb;
    // The smallest of what was asked for, what is left in the cluster and what is left in the
    // file.
    std::size_t k = std::min<std::size_t>({n, cb - within, cursor.size - cursor.pos});
    // Whole logical sectors of the cluster: at most one cluster at a time.
    const uint32_t ss = bpb_.bytes_per_sector;
    // With 512-byte sectors, 1000 bytes from offset 700 span sectors 1 to 3, and the copy starts
    // 188 bytes into what was read.
    const uint32_t first = within / ss, last = uint32_t((within + k - 1) / ss);
    std::vector<uint8_t> sectors(std::size_t(last - first + 1) * ss);
    if (int r = read_sectors(bpb_.cluster_lba(cursor.cluster) + first, last - first + 1, sectors.data())) return r;
    std::memcpy(buf, sectors.data() + (within - first * ss), k);
    cursor.pos += uint32_t(k);
    got = k;
    return 0;
}

// Replacing allocates the new clusters while the old ones are still in use, so the disk needs room
// for both until the old chain is released at the end.
Result FatVolume::write_file(const DosPath& path, const std::string& data, const WriteOptions& options) {
    Directory dir;
    // Declared after dir, so it is destroyed first and its destructor can still copy from dir.
    RootSync sync{root_, dir};
    uint8_t name[11];
    if (int r = locate(path, dir, name)) return r;
    // The entry stores the size in 32 bits.
    if (data.size() > 0xFFFFFFFFul) return E_DISK_FULL;
    long slot = dir.find(name);
    bool replacing = slot >= 0;
    std::vector<uint32_t> old_chain;
    if (replacing) {
        RawEntry e = dir.entry(std::size_t(slot));
        if (e.attributes() & (A_DIR | A_RDONLY)) return E_ACCESS;
        if (options.root_slot >= 0 && slot != options.root_slot) return E_ACCESS;
        if (int r = fat_.chain(e.first_cluster(), old_chain)) return r;
    } else if (options.root_slot >= 0) {
        if (!dir.root() || std::size_t(options.root_slot) >= dir.count()) return E_ACCESS;
        RawEntry e = dir.entry(std::size_t(options.root_slot));
        if (!e.end() && !e.deleted()) return E_ACCESS;
        slot = options.root_slot;
    } else {
        slot = dir.free_slot();
    }

    // Set before the directory grows or data clusters are taken, so one undo takes back both.
    fat_.checkpoint();
    // A full directory that is a cluster chain grows by one cluster; the
    // fixed root of FAT12/16 cannot grow.
    std::vector<uint32_t> grown;
    if (slot < 0)
        if (int r = grow_for_slot(dir, slot, grown)) {
            fat_.undo();
            return r;
        }
    // Rounded up: with 2048-byte clusters, 2049 bytes take two and an empty file takes none.
    uint32_t count = uint32_t((data.size() + bpb_.cluster_bytes() - 1) / bpb_.cluster_bytes());
    std::vector<uint32_t> clusters = fat_.allocate(count, options.contiguous, options.at_cluster);
    if (clusters.size() != count) {
        fat_.undo();
        if (fat_.error()) return fat_.error();
        // When a fixed start was asked for, the failure means the place is taken, not that the
        // disk is full.
        return options.at_cluster ? E_ACCESS : E_DISK_FULL;
    }
    // Nothing on the disk refers to the new clusters until the FAT and the
    // entry are written, so a failure before then changes nothing.
    int r = commit_chain(clusters, data, grown);
    if (r) return r;
    // Brings the added cluster into the copy, which makes slot a valid index for the entry below.
    if (!grown.empty()) dir.extend(bpb_, grown[0]);
    RawEntry e = dir.entry(std::size_t(slot));
    if (!replacing) {
        std::memset(e.p, 0, ENTRY_SIZE);
        std::memcpy(e.p, name, 11);
        e.stamp(true);
        e.set_attributes(options.attributes >= 0 ? unsigned(options.attributes) : A_ARCH);
    } else {
        e.stamp(false);
        // Hidden and system bits survive a replacement; read-only files and directories were
        // turned away above.
        e.set_attributes(options.attributes >= 0 ? unsigned(options.attributes) : e.attributes() | A_ARCH);
    }
    e.set_first_cluster(clusters.empty() ? 0 : clusters[0]);
    e.set_size(uint32_t(data.size()));
    if ((r = dir.write_entry(dev_, std::size_t(slot)))) {
        // The FAT on the disk already holds the new chain, so it must be written back too. The
        // changed copy is discarded and RootSync drops the cached root.
        roll_back();
        return r;
    }
    if (!old_chain.empty()) {
        // The entry now refers to the new chain; a fresh checkpoint keeps that chain out of reach
        // of a later undo.
        fat_.checkpoint();
        fat_.release(old_chain);
        if ((r = fat_.flush(dev_))) return r;
    }
    return sync.finish(0);
}

Result FatVolume::remove_file(const DosPath& path) {
    Directory dir;
    RootSync sync{root_, dir};
    long slot;
    if (int r = find_entry(path, dir, slot)) return r;
    RawEntry e = dir.entry(std::size_t(slot));
    if (e.attributes() & (A_DIR | A_RDONLY)) return E_ACCESS;
    std::vector<uint32_t> clusters;
    // Collected before anything is changed, so a chain that cannot be followed stops the deletion
    // early.
    if (int r = fat_.chain(e.first_cluster(), clusters)) return r;
    // The long-name entries in front of it go with it: those that carry
    // its checksum, numbered 1, 2, ... back from it.
    std::vector<std::size_t> gone{std::size_t(slot)};
    // Must be computed before the first byte of the name is overwritten by the deleted mark, since
    // the checksum covers the name.
    const uint8_t sum = long_name_checksum(e.p);
    unsigned number = 1;
    // For a short entry in slot 10 with a three-part long name, slots 9, 8 and 7 carry 1, 2 and
    // 0x43: the low bits give 3, and the 0x40 bit ends the walk. A mismatch ends it as well, so
    // another file's parts are left alone.
    for (long k = slot - 1; k >= 0; --k, ++number) {
        RawEntry l = dir.entry(std::size_t(k));
        if (l.deleted() || l.end() || !l.long_name() || l.p[13] != sum || (l.p[0] & 0x1F) != number) break;
        gone.push_back(std::size_t(k));
        if (l.p[0] & 0x40) break;  // the last part of the long name
    }
    for (std::size_t k : gone) dir.entry(k).p[0] = ENTRY_DELETED;
    // The entry goes first: a failure after it loses clusters, never data.
    const std::size_t per_sector = bpb_.bytes_per_sector / ENTRY_SIZE;
    std::vector<std::size_t> sectors;
    sectors.reserve(gone.size());
    // Several entries often share a sector, and each sector is written once. With 16 entries to a
    // sector, slots 14 to 17 reduce to sectors 0 and 1.
    for (std::size_t k : gone) sectors.push_back(k / per_sector);
    std::sort(sectors.begin(), sectors.end());
    sectors.erase(std::unique(sectors.begin(), sectors.end()), sectors.end());
    // The sector of the short entry first.
    std::size_t own = std::size_t(slot) / per_sector;
    if (int r = dir.write_entry(dev_, own * per_sector)) return r;
    for (std::size_t s : sectors)
        if (s != own)
            if (int r = dir.write_entry(dev_, s * per_sector)) return r;
    fat_.checkpoint();
    fat_.release(clusters);
    return sync.finish(fat_.flush(dev_));
}

// Works for directories as well as files, which lets a caller test whether a path names a
// directory. The root, having no entry, gives E_PATH_NOT_FOUND.
Result FatVolume::get_attributes(const DosPath& path, unsigned& attributes) {
    Directory *dir, scratch;
    long slot;
    if (int r = look_up(path, dir, scratch, slot)) return r;
    attributes = dir->entry(std::size_t(slot)).attributes();
    return 0;
}

Result FatVolume::set_attributes(const DosPath& path, unsigned attributes) {
    Directory dir;
    RootSync sync{root_, dir};
    long slot;
    if (int r = find_entry(path, dir, slot)) return r;
    RawEntry e = dir.entry(std::size_t(slot));
    constexpr unsigned settable = A_RDONLY | A_HIDDEN | A_SYSTEM | A_ARCH;
    // Settable bits missing from the argument are cleared, and other bits in it are ignored: a
    // directory stays one whatever is passed.
    e.set_attributes((e.attributes() & ~settable) | (attributes & settable));
    return sync.finish(dir.write_entry(dev_, std::size_t(slot)));
}

// May take two clusters, one for the new directory and one for a full parent. Both are written and
// the FAT flushed before the parent's entry makes the directory reachable.
Result FatVolume::make_dir(const DosPath& path) {
    Directory dir;
    RootSync sync{root_, dir};
    uint8_t name[11];
    if (int r = locate(path, dir, name)) return r;
    if (dir.find(name) >= 0) return E_ACCESS;
    long slot = dir.free_slot();
    fat_.checkpoint();
    std::vector<uint32_t> grown;
    if (slot < 0)
        if (int r = grow_for_slot(dir, slot, grown)) {
            fat_.undo();
            return r;
        }
    std::vector<uint32_t> own = fat_.allocate(1, false);
    if (own.empty()) {
        fat_.undo();
        return fat_.error() ? fat_.error() : E_DISK_FULL;
    }
    // The new directory's first cluster: "." and "..", the rest zeros.
    std::string block(bpb_.cluster_bytes(), '\0');
    uint8_t* p = reinterpret_cast<uint8_t*>(block.data());
    std::memset(p, ' ', 11);
    p[0] = '.';
    std::memset(p + 32, ' ', 11);
    p[32] = p[33] = '.';
    // Both are views into block, so the setters below fill in the very bytes that commit_chain
    // writes.
    RawEntry dot{p, bpb_.fat32()}, dotdot{p + 32, bpb_.fat32()};
    dot.set_attributes(A_DIR);
    dotdot.set_attributes(A_DIR);
    dot.stamp(true);
    dotdot.stamp(true);
    dot.set_first_cluster(own[0]);
    dotdot.set_first_cluster(dir.first_cluster());
    int r = commit_chain(own, block, grown);
    if (r) return r;
    if (!grown.empty()) dir.extend(bpb_, grown[0]);
    RawEntry e = dir.entry(std::size_t(slot));
    std::memset(e.p, 0, ENTRY_SIZE);
    std::memcpy(e.p, name, 11);
    e.set_attributes(A_DIR);
    e.stamp(true);
    e.set_first_cluster(own[0]);
    if ((r = dir.write_entry(dev_, std::size_t(slot)))) roll_back();
    return sync.finish(r);
}

Result FatVolume::list(const DosPath& path, std::vector<DirEntry>& entries) {
    entries.clear();
    Directory *dir, scratch;
    if (int r = look_in(path, dir, scratch)) return r;
    for (std::size_t i = 0; i < dir->count(); ++i) {
        RawEntry e = dir->entry(i);
        if (e.end()) break;
        if (e.deleted() || e.long_name()) continue;
        DirEntry d;
        d.name = from_stored_name(e.p);
        // The 11 label characters are shown like a file name: "MY DISK 001" becomes "MY DISK
        // .001", and a label of up to 8 characters gets no dot. label() returns the same text
        // without one.
        if (e.attributes() & A_LABEL) {
            std::string whole(reinterpret_cast<const char*>(e.p), 11);
            d.name = whole.substr(0, 8);
            std::string rest = whole.substr(8);
            while (!rest.empty() && rest.back() == ' ') rest.pop_back();
            if (!rest.empty()) d.name += "." + rest;
            while (!d.name.empty() && d.name.back() == ' ') d.name.pop_back();
        }
        d.attributes = e.attributes();
        d.size = e.attributes() & A_DIR ? 0 : e.size();
        entries.push_back(d);
    }
    return 0;
}

// Copies the entry as it stands, free and deleted ones included.
Result FatVolume::root_entry(std::size_t slot, uint8_t out[32]) {
    Directory* dir;
    if (int r = root(dir)) return r;
    if (slot >= dir->count()) return E_NOT_FOUND;
    std::memcpy(out, dir->entry(slot).p, ENTRY_SIZE);
    return 0;
}

// Works directly on the cached root instead of a copy, so a failed write must drop the cache:
// memory has then already changed. Moving a used entry onto itself is refused, as the target is
// not free.
Result FatVolume::move_root_entry(std::size_t from, std::size_t to) {
    Directory* dir;
    if (int r = root(dir)) return r;
    if (from >= dir->count() || to >= dir->count()) return E_ACCESS;
    RawEntry src = dir->entry(from), dst = dir->entry(to);
    if (!dst.end() && !dst.deleted()) return E_ACCESS;
    std::memcpy(dst.p, src.p, ENTRY_SIZE);
    if (int r = dir->write_entry(dev_, to)) {
        root_.reset();
        return r;
    }
    std::memset(src.p, 0, ENTRY_SIZE);
    // A first byte left at zero would mark the end of the directory and hide the entries after it.
    src.p[0] = ENTRY_DELETED;
    int r = dir->write_entry(dev_, from);
    if (r) root_.reset();
    return r;
}

// Finding no free slot, or starting past the end, still returns 0, so callers must look at slot as
// well as the result.
Result FatVolume::free_root_slot(std::size_t start, long& slot) {
    Directory* dir;
    if (int r = root(dir)) return r;
    slot = -1;
    for (std::size_t i = start; i < dir->count(); ++i) {
        RawEntry e = dir->entry(i);
        if (e.end() || e.deleted()) {
            slot = long(i);
            break;
        }
    }
    return 0;
}

Result FatVolume::label(std::string& out) {
    out.clear();
    Directory* dir;
    if (int r = root(dir)) return r;
    for (std::size_t i = 0; i < dir->count(); ++i) {
        RawEntry e = dir->entry(i);
        if (e.end()) break;
        if (e.deleted() || e.long_name() || !(e.attributes() & A_LABEL)) continue;
        out.assign(reinterpret_cast<const char*>(e.p), 11);
        while (!out.empty() && out.back() == ' ') out.pop_back();
        break;
    }
    return 0;
}

uint32_t serial_from_clock() {
    dosfs::LocalTime t = dosfs::now();
    // Month and day are added to second and hundredths, hour and minute to the year. Month 3, day
    // 15, 14:30:25.50 in 1990 gives 0x030F + 0x1932 = 0x1C41 and 0x0E1E + 0x07C6 = 0x15E4, so the
    // serial is 0x15E41C41.
    unsigned lo = (unsigned(t.month) << 8 | unsigned(t.day)) + (unsigned(t.second) << 8 | unsigned(t.hundredths));
    unsigned hi = (unsigned(t.hour) << 8 | unsigned(t.minute)) + unsigned(t.year);
    return uint32_t(hi & 0xFFFF) << 16 | (lo & 0xFFFF);
}

}  // namespace fat
