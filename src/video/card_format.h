#pragma once
// `format_removable_drive`: erases a camera card to exFAT, only while the
// card still holds exactly the media that a verified copy of this run took
// from it and those copies are still on disk.
#include <nlohmann/json.hpp>

#include <string>

#include "common/expected.h"
#include "platform/disk_utility.h"

namespace sorvane::video {

// Refusals, in the order checked: "Cannot resolve drive path: {cause}",
// "Refusing to format a path outside /Volumes", "Refusing to format: selected
// drive does not look like a camera card" (no DCIM entry), the volume-info
// texts, "Refusing to format a disk image", "Refusing to format a read-only
// drive", "Refusing to format an internal drive", "Refusing to format:
// selected volume is not a removable camera card", no verified copy on
// record, the volume no longer matching its record, a recorded copy gone or
// changed; then the disk utility's "Failed to start diskutil: {}" or
// "diskutil failed: {}". A successful erase drops the card's record; the
// unmount after it is only logged when it fails.
common::Expected<nlohmann::json, std::string> format_removable_drive_blocking(
    platform::DiskUtility& disks, const std::string& drive_path, const std::string& volume_name);

// The command, with the disk utility of the environment; a failure of the
// work itself answers "Format task failed: {cause}".
common::Expected<nlohmann::json, std::string> format_removable_drive(const std::string& drive_path,
                                                                     const std::string& volume_name);

}  // namespace sorvane::video
