// The formats QEMU knows, served by QEMU's own block layer: qemu-nbd is
// started for the image with its format named by us, and its export is
// read and written through libnbd as the bytes of a raw disk.
#pragma once

#include <memory>
#include <string>

#include "platform/disk/image.h"
#include "platform/disk/store.h"

namespace disk {

// Whether this build serves them (libnbd); without it they are refused.
bool qemu_serving_built();

// Starts qemu-nbd for the image at path as `format` and connects to it:
// store becomes its export. Read-only when the image cannot be written or
// QEMU can only read the format. The problem's text follows
// "QUILLBOOT_DRIVE_C=<path>: ". Only one server runs at a time; the
// process is the system's matter (os::start_server), ended with the drive
// locks on every way out.
Problem serve_with_qemu(const std::string& path, const QemuFormat& format, std::unique_ptr<ByteStore>& store);

}  // namespace disk
