// A build without libnbd: the formats QEMU knows are refused.
#include "platform/disk/nbd.h"

namespace disk {

bool qemu_serving_built() { return false; }

Problem serve_with_qemu(const std::string& path, const QemuFormat& format, std::unique_ptr<ByteStore>&) {
    return {false, std::string("disk image is in ") + format.name + " format; " + convert_hint(path)};
}

}  // namespace disk
