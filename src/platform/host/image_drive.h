// Drive C: on a disk image or a whole disk: the FAT volume of the chosen
// partition (see disk/image.h), kept mounted between operations while
// only the run writes it.
#pragma once

#include <memory>
#include <string>

#include "platform/host/drive.h"
#include "platform/host/host.h"

namespace host {

// Opens the image or block device at `path` and mounts its volume once to
// see that it can be used. "" with drive set, or the set-up problem as the
// whole message line after "quillboot: " (e.g. "QUILLBOOT_DRIVE_C=pc.qcow2:
// disk image is in qcow2 format; ..."), names as the settings give them,
// path and value with control characters shown as '?'. An empty partition
// value: the one DOS makes C:.
std::string open_image_drive(const Setting& c, const Setting& partition, std::unique_ptr<Drive>& drive);

// Whether the file at path is an image QEMU serves in this build (its
// format named by its first sector).
bool served_by_qemu(const std::string& path);

// A name or value as shown in a message: control characters become '?'.
std::string printable(const std::string& s);

}  // namespace host
