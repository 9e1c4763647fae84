#pragma once
// The mounted volumes the import panel polls for, camera cards first.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "common/expected.h"
#include "common/json_fields.h"
#include "platform/disk_utility.h"

namespace sorvane::video {

struct RemovableDrive {
  std::string path;  // as text, invalid UTF-8 replaced by U+FFFD
  std::string name;  // last piece of the path; "Unknown Drive" when none
  bool is_camera_card = false;
  // Over the card layout's roots only (what the card scans list); 0 for a
  // volume that is not a camera card.
  std::uint64_t video_count = 0;
  std::uint64_t photo_count = 0;
  std::uint64_t media_bytes = 0;

  bool operator==(const RemovableDrive&) const = default;
};

constexpr auto json_record_of(std::type_identity<RemovableDrive>) {
  using namespace common;
  return json_record("RemovableDrive", required_field("path", &RemovableDrive::path),
                     required_field("name", &RemovableDrive::name),
                     required_field("is_camera_card", &RemovableDrive::is_camera_card),
                     required_field("video_count", &RemovableDrive::video_count),
                     required_field("photo_count", &RemovableDrive::photo_count),
                     required_field("media_bytes", &RemovableDrive::media_bytes));
}

// One entry per volume except the one named `system_volume_name`, camera
// cards first, then by video count (highest first), ties in the given order.
// Reads only directory entries and file metadata.
std::vector<RemovableDrive> list_removable_drives(
    const std::vector<std::filesystem::path>& volumes,
    const std::optional<std::string>& system_volume_name);

// The volumes under the removable-media roots, listed. Never fails.
std::vector<RemovableDrive> detect_removable_drives_blocking(platform::DiskUtility& disks);

// `detect_removable_drives`. A poll that arrives while another is walking the
// cards waits for that walk and answers its list: a slow card must not make
// the 5 s polls pile up walks. "Drive detection task failed: {cause}" when
// the walk itself fails.
common::Expected<std::vector<RemovableDrive>, std::string> detect_removable_drives();

}  // namespace sorvane::video
