#include "platform/disk/nbd.h"

#include <libnbd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_types.h"
#include "platform/os/os.h"

namespace disk {

namespace {

using dosfs::critical;

// libnbd, loaded at the first image that needs it: linked in, it and the
// libraries it loads (GnuTLS, libxml2, ICU) made every run start twice as
// slowly. The header gives the functions' types.
struct Libnbd {
    decltype(&::nbd_create) create;
    decltype(&::nbd_connect_unix) connect_unix;
    decltype(&::nbd_get_size) get_size;
    decltype(&::nbd_get_error) get_error;
    decltype(&::nbd_is_read_only) is_read_only;
    decltype(&::nbd_pread) pread;
    decltype(&::nbd_pwrite) pwrite;
    decltype(&::nbd_can_flush) can_flush;
    decltype(&::nbd_flush) flush;
    decltype(&::nbd_close) close;
};

// The library's ABI name, as its package (libnbd0) installs it.
constexpr const char* LIBNBD_FILE = "libnbd.so.0";

template <typename F>
bool bind(void* library, const char* name, F& fn) {
    fn = reinterpret_cast<F>(os::library_function(library, name));
    return fn != nullptr;
}

// The loaded library, or null when it cannot be loaded.
const Libnbd* libnbd() {
    static Libnbd lib{};
    static int state = 0;  // 1 loaded, -1 not loadable
    if (state == 0) {
        void* l = os::load_library(LIBNBD_FILE);
        bool ok = l && bind(l, "nbd_create", lib.create) && bind(l, "nbd_connect_unix", lib.connect_unix) &&
                  bind(l, "nbd_get_size", lib.get_size) && bind(l, "nbd_get_error", lib.get_error) &&
                  bind(l, "nbd_is_read_only", lib.is_read_only) && bind(l, "nbd_pread", lib.pread) &&
                  bind(l, "nbd_pwrite", lib.pwrite) && bind(l, "nbd_can_flush", lib.can_flush) &&
                  bind(l, "nbd_flush", lib.flush) && bind(l, "nbd_close", lib.close);
        state = ok ? 1 : -1;
    }
    return state == 1 ? &lib : nullptr;
}

// The export: a raw disk's bytes. Reads past its end are zeros, as a
// file's are.
class NbdStore : public ByteStore {
public:
    NbdStore(const Libnbd& nbd, nbd_handle* h, uint64_t size, bool writable)
        : nbd_(nbd), h_(h), size_(size), writable_(writable) {}
    ~NbdStore() override { nbd_.close(h_); }
    NbdStore(const NbdStore&) = delete;
    NbdStore& operator=(const NbdStore&) = delete;

    int read(uint64_t offset, std::size_t len, uint8_t* buf) override {
        std::memset(buf, 0, len);
        if (offset >= size_) return 0;
        len = std::size_t(std::min<uint64_t>(len, size_ - offset));
        for (std::size_t done = 0; done < len;) {
            std::size_t n = std::min(len - done, CHUNK);
            if (nbd_.pread(h_, buf + done, n, offset + done, 0) != 0) return critical(dosfs::C_READ_FAULT);
            done += n;
        }
        return 0;
    }

    int write(uint64_t offset, std::size_t len, const uint8_t* buf) override {
        if (!writable_) return critical(dosfs::C_WRITE_PROTECT);
        if (offset > size_ || len > size_ - offset) return critical(dosfs::C_SECTOR_NOT_FOUND);
        for (std::size_t done = 0; done < len;) {
            std::size_t n = std::min(len - done, CHUNK);
            if (nbd_.pwrite(h_, buf + done, n, offset + done, 0) != 0) return critical(dosfs::C_WRITE_FAULT);
            done += n;
        }
        dirty_ = true;
        return 0;
    }

    uint64_t size() const override { return size_; }
    bool writable() const override { return writable_; }

    // QEMU keeps a format's tables in memory; a flush writes them out.
    int sync() override {
        if (!dirty_) return 0;
        if (nbd_.can_flush(h_) == 1 && nbd_.flush(h_, 0) != 0) return critical(dosfs::C_WRITE_FAULT);
        dirty_ = false;
        return 0;
    }

private:
    static constexpr std::size_t CHUNK = 1 << 20;  // well under qemu-nbd's request limit
    const Libnbd& nbd_;
    nbd_handle* h_;
    uint64_t size_;
    bool writable_;
    bool dirty_ = false;
};

// A value inside QEMU's option string: its commas doubled, so that the
// path is one value and never more options.
std::string option_value(const std::string& s) {
    std::string out;
    for (char c : s) out += c == ',' ? std::string(",,") : std::string(1, c);
    return out;
}

// QEMU's reason as one line: its lines joined, its program name and the
// echo of our own option string taken off.
std::string reason(const std::string& text, const std::string& opts) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        for (const std::string& prefix : {std::string("qemu-nbd: "), "Failed to blk_new_open '" + opts + "': "})
            if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
        if (line.empty()) continue;
        out += (out.empty() ? "" : " ") + line;
    }
    if (out.size() > 300) out = out.substr(0, 300) + "...";
    return out;
}

}  // namespace

bool qemu_serving_built() { return true; }

Problem serve_with_qemu(const std::string& path, const QemuFormat& format, std::unique_ptr<ByteStore>& store) {
    const Libnbd* nbd = libnbd();
    if (!nbd)
        return {false,
                std::string("disk image is in ") + format.name + " format; install libnbd0, or " + convert_hint(path)};
    std::string program = os::find_program("qemu-nbd");
    if (program.empty())
        return {false, std::string("disk image is in ") + format.name + " format; install qemu-utils, or " +
                           convert_hint(path)};

    bool read_only = format.read_only || !store->writable();
    std::string opts = std::string("driver=") + format.driver + ",file.driver=file,file.filename=" + option_value(path);
    // cache=unsafe: a flush still writes QEMU's tables out to the file,
    // but does not wait for the disk, as a raw image's writes reach the
    // page cache only (see host/floppy_drive.cpp); a flush to the platter per DOS
    // call cost about a second a run.
    std::vector<std::string> args = {program, "--image-opts", opts, "--shared=1", "--cache=unsafe"};
    if (read_only) args.emplace_back("--read-only");

    std::string socket;
    os::File output = os::NO_FILE;
    if (int e = os::start_server(args, socket, output)) return {false, "cannot start qemu-nbd: " + os::error_text(e)};
    nbd_handle* h = nbd->create();
    bool connected = h && nbd->connect_unix(h, socket.c_str()) == 0;
    os::remove_server_socket();  // connected or not, nobody else needs it
    int64_t size = connected ? nbd->get_size(h) : -1;
    if (!connected || size < 0) {
        std::string text = reason(os::read_output(output, 5000, 4096), opts);
        if (text.empty() && nbd->get_error()) text = nbd->get_error();
        if (h) nbd->close(h);
        os::close(output);
        os::stop_server();
        if (text.find("Failed to get \"") != std::string::npos && text.find("lock") != std::string::npos)
            return {false, "in use by another program; try again when it has finished"};
        return {false, "QEMU cannot open it as " + std::string(format.name) + ": " +
                           (text.empty() ? std::string("qemu-nbd ended without a reason") : text)};
    }
    // The output stays open: a warning QEMU writes later must not end it.
    bool writable = !read_only && nbd->is_read_only(h) == 0;
    store = std::make_unique<NbdStore>(*nbd, h, uint64_t(size), writable);
    return {};
}

}  // namespace disk
