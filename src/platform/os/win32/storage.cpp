// What a drive's bytes are stored on: Windows gives no device tree to
// follow, so a device adds nothing; the same-file check still holds.
#include "platform/os/os.h"

namespace os {

void add_device_storage(std::uint64_t, Storage&) {}

void set_device_tree(const std::string&) {}

}  // namespace os
