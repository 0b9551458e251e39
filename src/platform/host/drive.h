// A DOS drive on the host. A folder is one kind (drive C:), a FAT12 volume
// on an image file or floppy device is the other (drive A:). Files are read
// and written whole: the program's files are small text files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/dos_types.h"

namespace host {

using dosfs::A_ARCH;
using dosfs::A_DIR;
using dosfs::A_HIDDEN;
using dosfs::A_LABEL;
using dosfs::A_RDONLY;
using dosfs::A_SYSTEM;
using dosfs::C_CRC;
using dosfs::C_GENERAL;
using dosfs::C_NOT_READY;
using dosfs::C_READ_FAULT;
using dosfs::C_SECTOR_NOT_FOUND;
using dosfs::C_SEEK;
using dosfs::C_UNKNOWN_MEDIA;
using dosfs::C_WRITE_FAULT;
using dosfs::C_WRITE_PROTECT;
using dosfs::CRITICAL;
using dosfs::critical;
using dosfs::DEVICE_ERROR;
using dosfs::DirEntry;
using dosfs::DosPath;
using dosfs::E_ACCESS;
using dosfs::E_NO_MORE;
using dosfs::E_NOT_FOUND;
using dosfs::E_PATH_NOT_FOUND;
using dosfs::is_critical;

// A file opened for reading a piece at a time, so that no file's size
// decides how much memory a read takes.
class Reader {
public:
    virtual ~Reader() = default;
    // Up to n bytes into buf: the number read (0 at the end), or a
    // negative drive result (-r) on a failure.
    virtual long read(char* buf, std::size_t n) = 0;
    virtual int rewind() = 0;  // back to the start: 0 or a drive result
};

// A Reader over a file read whole (for drives without a streamed read).
class WholeFileReader : public Reader {
public:
    explicit WholeFileReader(std::string data) : data_(std::move(data)) {}
    long read(char* buf, std::size_t n) override {
        std::size_t k = data_.size() - pos_ < n ? data_.size() - pos_ : n;
        data_.copy(buf, k, pos_);
        pos_ += k;
        return static_cast<long>(k);
    }
    int rewind() override { return pos_ = 0, 0; }

private:
    std::string data_;
    std::size_t pos_ = 0;
};

// DOS error code of a create that finds the name taken.
constexpr int E_EXISTS = 80;

class Drive {
public:
    virtual ~Drive() = default;
    virtual int read_file(const DosPath& path, std::string& data) = 0;
    // Opens a file to be read piece by piece.
    virtual int open_file(const DosPath& path, std::unique_ptr<Reader>& reader) {
        std::string data;
        if (int r = read_file(path, data)) return r;
        reader = std::make_unique<WholeFileReader>(std::move(data));
        return 0;
    }
    // Creates an empty file under a name nothing on the drive has yet;
    // E_EXISTS when the name is taken.
    virtual int create_new_file(const DosPath& path) {
        unsigned attributes = 0;
        if (get_attributes(path, attributes) == 0) return E_EXISTS;
        return write_file(path, std::string());
    }
    // Creates the file or replaces its contents.
    virtual int write_file(const DosPath& path, const std::string& data) = 0;
    virtual int remove_file(const DosPath& path) = 0;
    // Moves a file to a new name on the same drive, replacing nothing.
    virtual int rename_file(const DosPath& from, const DosPath& to) {
        std::string data;
        if (int r = read_file(from, data)) return r;
        if (int r = write_file(to, data)) return r;
        return remove_file(from);
    }
    virtual int get_attributes(const DosPath& path, unsigned& attributes) = 0;
    virtual int set_attributes(const DosPath& path, unsigned attributes) = 0;
    virtual int make_dir(const DosPath& path) = 0;
    // Every entry of a directory in directory order, the volume label and
    // "."/".." included; the caller filters.
    virtual int list(const DosPath& dir, std::vector<DirEntry>& entries) = 0;
    // Names the drive keeps from earlier look-ups are read again: another
    // program may have changed the drive meanwhile.
    virtual void forget_names() {}
};

}  // namespace host
