// A FAT12 volume on a sector device: files and directories by DOS path.
// Every operation reads what it needs from the disk afresh, so the medium
// may change between operations. Results are those of drive.h.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/fat/boot_sector.h"
#include "platform/fat/directory.h"
#include "platform/fat/fat_table.h"
#include "platform/fat/format.h"
#include "platform/fat/sector_device.h"
#include "platform/host/drive.h"

namespace fat {

// Not enough free clusters for the data (DOS's "disk full" error).
constexpr int E_DISK_FULL = 39;

// Where and how write_file places a file (the system files need a fixed place).
struct WriteOptions {
    long root_slot = -1;        // >= 0: this entry of the root directory, which must be free
    uint32_t at_cluster = 0;    // != 0: contiguous from this cluster, which must be free
    bool contiguous = false;    // prefer one contiguous run
    int attributes = -1;        // >= 0: the file's attributes; else archive (kept ones on replace)
};

class FatVolume {
public:
    explicit FatVolume(SectorDevice& dev) : dev_(dev) {}

    // Reads the boot sector and the FAT: 0; critical(C_GENERAL) when sector
    // 0 holds no usable FAT12 parameters (an unformatted disk) or the disk
    // is smaller than they say; or the device's result.
    int mount();
    const Bpb& bpb() const { return bpb_; }

    // Whole contents of a file; E_NOT_FOUND, E_PATH_NOT_FOUND, E_ACCESS (a directory).
    int read_file(const host::DosPath& path, std::string& data);
    // Creates the file or replaces its contents. The new data goes to free
    // clusters and the entry is switched over last, so a failure leaves the
    // old file as it was. E_ACCESS for a read-only file, a directory or a
    // full directory; E_DISK_FULL when the data does not fit.
    int write_file(const host::DosPath& path, const std::string& data, const WriteOptions& options = {});
    // Deletes a file (not a directory; E_ACCESS for it or a read-only file).
    int remove_file(const host::DosPath& path);
    int get_attributes(const host::DosPath& path, unsigned& attributes);
    // Sets read-only, hidden, system and archive; the directory bit stays as it is.
    int set_attributes(const host::DosPath& path, unsigned attributes);
    // E_ACCESS when the name exists.
    int make_dir(const host::DosPath& path);
    // Every entry of the directory in order (label, "." and ".." included;
    // deleted and long-name entries left out).
    int list(const host::DosPath& dir, std::vector<host::DirEntry>& entries);

    // The root directory entry number `slot` as stored (32 bytes) into out.
    int root_entry(std::size_t slot, uint8_t out[32]);
    // Moves root entry `from` to the free root entry `to` (the copy is
    // written first, then `from` is marked deleted).
    int move_root_entry(std::size_t from, std::size_t to);
    // First free root entry from `start` on, or -1.
    int free_root_slot(std::size_t start, long& slot);
    // The value the FAT holds for `cluster` (0 free).
    uint16_t fat_entry(uint32_t cluster) const { return fat_.get(cluster); }
    // Clusters of the chain from `first`; 0 or DEVICE_ERROR.
    int chain(uint32_t first, std::vector<uint32_t>& out) const { return fat_.chain(first, out); }
    unsigned long free_bytes() const { return (unsigned long)fat_.free_clusters() * bpb_.cluster_bytes(); }
    // The label from the root's volume-label entry (11 characters, trailing
    // blanks cut); empty when there is none.
    int label(std::string& out);
    int read_boot_sector(uint8_t sector[512]) { return dev_.read(0, 1, sector); }
    int write_boot_sector(const uint8_t sector[512]) { return dev_.write(0, 1, sector); }

private:
    // Finds the directory holding the last component of `path` (loaded
    // into dir) and the stored name of that component.
    int locate(const host::DosPath& path, Directory& dir, uint8_t name[11]);
    // The directory holding an existing entry (loaded into dir) and its slot.
    int find_entry(const host::DosPath& path, Directory& dir, long& slot);
    int open_dir(const host::DosPath& path, Directory& dir);
    int read_chain(const std::vector<uint32_t>& clusters, std::size_t bytes, std::string& out);
    int write_chain(const std::vector<uint32_t>& clusters, const std::string& data);
    // Writes zeroed clusters.
    int clear_clusters(const std::vector<uint32_t>& clusters);
    // Puts the FAT back as it was at `saved`, in memory and on the disk.
    void roll_back(const std::vector<uint8_t>& saved);
    // A full directory has no free entry: a subdirectory grows by one
    // cluster (linked in the FAT in memory, listed in grown) and slot is
    // the first entry of it; the root cannot grow.
    int grow_for_slot(Directory& dir, long& slot, std::vector<uint32_t>& grown);
    // Writes the data of a new chain, clears the clusters a directory grew
    // by, then writes the FAT; on any failure the FAT goes back to `saved`.
    // 0 or the device's result.
    int commit_chain(const std::vector<uint32_t>& clusters, const std::string& data,
                     const std::vector<uint32_t>& grown, const std::vector<uint8_t>& saved);

    SectorDevice& dev_;
    Bpb bpb_;
    FatTable fat_;
};

// A serial number from the current date and time, as DOS makes it.
uint32_t serial_from_clock();

}  // namespace fat
