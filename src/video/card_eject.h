#pragma once
// `eject_removable_drive`: lets a camera card go once it is shown to be a
// removable card mounted under the removable-media roots.
#include <nlohmann/json.hpp>

#include <string>

#include "common/expected.h"
#include "platform/disk_utility.h"

namespace sorvane::video {

// Refusals, in the order checked: "Cannot resolve drive path: {cause}",
// "Refusing to eject a path outside /Volumes", "Refusing to eject: selected
// drive does not look like a camera card", the volume-info texts, "Refusing
// to eject a disk image", "Refusing to eject an internal drive", "Refusing to
// eject: selected volume is not removable/external"; then the disk utility's
// "Failed to start diskutil: {}" or "diskutil failed: {}".
common::Expected<nlohmann::json, std::string> eject_removable_drive_blocking(
    platform::DiskUtility& disks, const std::string& drive_path);

// The command, with the disk utility of the environment; a failure of the
// work itself answers "Eject task failed: {cause}".
common::Expected<nlohmann::json, std::string> eject_removable_drive(const std::string& drive_path);

}  // namespace sorvane::video
