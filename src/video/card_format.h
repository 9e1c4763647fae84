#pragma once
// `format_removable_drive`: erases a camera card to exFAT, only while the
// card still holds exactly the media that a verified copy of this run took
// from it and those copies are still on disk.
#include <nlohmann/json.hpp>

#include <string>

#include "common/expected.h"
#include "platform/disk_utility.h"
#include "shell/app_handle.h"

namespace sorvane::video {

// Refusals, in the order checked: "Cannot resolve drive path: {cause}",
// "Refusing to format a path outside /Volumes", "Refusing to format: selected
// drive does not look like a camera card" (no DCIM entry), the volume-info
// texts, "Refusing to format a disk image", "Refusing to format a read-only
// drive", "Refusing to format an internal drive", "Refusing to format:
// selected volume is not a removable camera card", no verified copy on
// record, a folder of the card that could not be listed or an entry that
// could not be looked at ("Refusing to format {volume}: Sorvane could not
// read {path} ({cause}), so it cannot tell whether the card holds files
// without a verified copy. ..."; the volume's housekeeping is not read),
// the volume no longer matching its record (its counts, then each
// media file by path, length and modification time), a file on the volume
// without a verified copy (every regular file but the volume's housekeeping,
// named in the refusal), a recorded copy gone,
// changed in length, or no longer hashing as it did when it was copied; then
// the disk utility's "Failed to start diskutil: {}" or "diskutil failed: {}".
// Reading the copies back sends "media-copy-progress" through `app` (when
// given) under the job id "verify:{volume}". A successful erase drops the
// card's record; the unmount after it is only logged when it fails.
common::Expected<nlohmann::json, std::string> format_removable_drive_blocking(
    platform::DiskUtility& disks, const std::string& drive_path, const std::string& volume_name,
    shell::AppHandle* app = nullptr);

// The job id of the progress events of the copies' check before an erase,
// followed by the volume's canonical path.
inline constexpr const char* kCopyCheckJobPrefix = "verify:";

// The command, with the disk utility of the environment; a failure of the
// work itself answers "Format task failed: {cause}".
common::Expected<nlohmann::json, std::string> format_removable_drive(shell::AppHandle& app,
                                                                     const std::string& drive_path,
                                                                     const std::string& volume_name);

}  // namespace sorvane::video
