// A FAT12, FAT16 or FAT32 volume on a sector device: files and directories
// by DOS path. A mounted volume holds what it read (FAT sectors, the root
// directory) until it is mounted again, so a drive whose medium may change
// mounts it afresh for every operation. Results are those of dos_types.h.
// Writes go data first, then the FAT, then the directory entry, so a run
// cut short leaves at worst lost clusters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos_types.h"
#include "platform/fat/boot_sector.h"
#include "platform/fat/directory.h"
#include "platform/fat/fat_table.h"
#include "platform/fat/format.h"
#include "platform/fat/sector_device.h"

namespace fat {

using dosfs::DirEntry;
using dosfs::DosPath;
using dosfs::E_DISK_FULL;
using dosfs::Result;

// Where and how write_file places a file (the system files need a fixed place).
struct WriteOptions {
    long root_slot = -1;      // >= 0: this entry of the root directory, which must be free
    uint32_t at_cluster = 0;  // != 0: contiguous from this cluster, which must be free
    bool contiguous = false;  // prefer one contiguous run
    int attributes = -1;      // >= 0: the file's attributes; else archive (kept ones on replace)
};

// Where a file read a piece at a time stands (see FatVolume::open_cursor).
struct FileCursor {
    uint32_t first = 0, size = 0;  // the file's first cluster and length
    uint32_t cluster = 0;          // the cluster holding pos
    uint32_t pos = 0;              // bytes read so far
    uint32_t steps = 0;            // clusters followed: a looping chain ends
};

class FatVolume {
public:
    explicit FatVolume(SectorDevice& dev) : dev_(dev) {}

    // Reads and checks the boot sector: 0; critical(C_GENERAL) when sector
    // 0 holds no usable FAT parameters (an unformatted disk) or the disk is
    // smaller than they say; or the device's result. FAT sectors are read
    // later, as operations need them.
    Result mount();
    const Bpb& bpb() const { return bpb_; }

    // Whole contents of a file; E_NOT_FOUND, E_PATH_NOT_FOUND, E_ACCESS (a directory).
    Result read_file(const DosPath& path, std::string& data);
    // A file to be read a piece at a time, so that its size does not
    // decide the memory a read takes; the results of read_file.
    Result open_cursor(const DosPath& path, FileCursor& cursor);
    // Up to n bytes from the cursor on, within one cluster: got is 0 at the
    // end. DEVICE_ERROR when the chain is shorter than the file or loops.
    Result read_piece(FileCursor& cursor, uint8_t* buf, std::size_t n, std::size_t& got);
    // Creates the file or replaces its contents. The new data goes to free
    // clusters and the entry is switched over last, so a failure leaves the
    // old file as it was. E_ACCESS for a read-only file, a directory or a
    // full directory; E_DISK_FULL when the data does not fit.
    Result write_file(const DosPath& path, const std::string& data, const WriteOptions& options = {});
    // Deletes a file (not a directory; E_ACCESS for it or a read-only file).
    Result remove_file(const DosPath& path);
    Result get_attributes(const DosPath& path, unsigned& attributes);
    // Sets read-only, hidden, system and archive; the directory bit stays as it is.
    Result set_attributes(const DosPath& path, unsigned attributes);
    // E_ACCESS when the name exists.
    Result make_dir(const DosPath& path);
    // Every entry of the directory in order (label, "." and ".." included;
    // deleted and long-name entries left out).
    Result list(const DosPath& dir, std::vector<DirEntry>& entries);

    // The root directory entry number `slot` as stored (32 bytes) into out.
    Result root_entry(std::size_t slot, uint8_t out[32]);
    // Moves root entry `from` to the free root entry `to` (the copy is
    // written first, then `from` is marked deleted).
    Result move_root_entry(std::size_t from, std::size_t to);
    // First free root entry from `start` on, or -1.
    Result free_root_slot(std::size_t start, long& slot);
    // The value the FAT holds for `cluster` (0 free; see FatTable::get).
    uint32_t fat_entry(uint32_t cluster) const { return fat_.get(cluster); }
    // Clusters of the chain from `first`; 0 or DEVICE_ERROR.
    Result chain(uint32_t first, std::vector<uint32_t>& out) const { return fat_.chain(first, out); }
    unsigned long free_bytes() const { return (unsigned long)fat_.free_clusters() * bpb_.cluster_bytes(); }
    // The label from the root's volume-label entry (11 characters, trailing
    // blanks cut); empty when there is none.
    Result label(std::string& out);
    Result read_boot_sector(uint8_t sector[512]) { return dev_.read(0, 1, sector); }
    Result write_boot_sector(const uint8_t sector[512]) { return dev_.write(0, 1, sector); }

private:
    // Finds the directory holding the last component of `path` (loaded
    // into dir) and the stored name of that component.
    int locate(const DosPath& path, Directory& dir, uint8_t name[11]);
    // The directory holding an existing entry (loaded into dir) and its slot.
    int find_entry(const DosPath& path, Directory& dir, long& slot);
    // A copy of the directory at path, to be changed.
    int open_dir(const DosPath& path, Directory& dir);
    // The directory at path, only to look in: the root kept for the mount
    // itself, or a subdirectory read into scratch.
    int look_in(const DosPath& path, Directory*& dir, Directory& scratch);
    // An existing entry, looked up as look_in does: its directory and slot.
    int look_up(const DosPath& path, Directory*& dir, Directory& scratch, long& slot);
    int read_chain(const std::vector<uint32_t>& clusters, std::size_t bytes, std::string& out);
    int write_chain(const std::vector<uint32_t>& clusters, const std::string& data);
    // Writes zeroed clusters.
    int clear_clusters(const std::vector<uint32_t>& clusters);
    // Puts the FAT back as it was at its checkpoint, in memory and on the disk.
    void roll_back();
    // A full directory has no free entry: a subdirectory grows by one
    // cluster (linked in the FAT in memory, listed in grown) and slot is
    // the first entry of it; the root cannot grow.
    int grow_for_slot(Directory& dir, long& slot, std::vector<uint32_t>& grown);
    // Writes the data of a new chain, clears the clusters a directory grew
    // by, then writes the FAT; on any failure the FAT goes back to its
    // checkpoint. 0 or the device's result.
    int commit_chain(const std::vector<uint32_t>& clusters, const std::string& data,
                     const std::vector<uint32_t>& grown);
    // Whole logical sectors of the volume.
    int read_sectors(uint32_t lba, uint32_t count, uint8_t* buf);
    int write_sectors(uint32_t lba, uint32_t count, const uint8_t* buf);
    // The root directory, read once per mount and kept in step with every
    // change this volume makes to it; lookups use it in place, a change
    // works on a copy.
    int root(Directory*& dir);
    struct RootSync;

    SectorDevice& dev_;
    Bpb bpb_;
    FatTable fat_;
    std::unique_ptr<Directory> root_;
};

// A serial number from the current date and time, as DOS makes it.
uint32_t serial_from_clock();

}  // namespace fat
