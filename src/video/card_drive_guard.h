#pragma once
// What eject and format check first about the drive the page names, and how
// the disk utility's failures read.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "platform/disk_utility.h"

namespace sorvane::video {

// The drive path's canonical form, which must lie inside a removable-media
// root. "Cannot resolve drive path: {cause}" or "Refusing to {verb} a path
// outside /Volumes".
common::Expected<std::filesystem::path, std::string> resolve_card_drive(const std::string& drive_path,
                                                                        std::string_view verb);

// "Failed to start diskutil: {cause}" when the disk service cannot be
// reached, otherwise "diskutil failed: {cause}".
std::string disk_action_error(const platform::DiskUtilityError& error);

}  // namespace sorvane::video
