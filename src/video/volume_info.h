#pragma once
// The facts that the eject and format guards read about a card's volume.
#include <filesystem>
#include <string>

#include "common/expected.h"
#include "platform/disk_utility.h"

namespace sorvane::video {

struct VolumeInfo {
  std::string device;  // "sdb1": the format target is "/dev/{device}"
  bool internal = true;
  bool disk_image = false;
  bool read_only = false;
  bool removable_or_external = false;
  bool removable_media = false;
  bool secure_digital = false;

  bool operator==(const VolumeInfo&) const = default;
};

// Asks the disk utility about the volume behind `path` and logs the answer.
// Errors: "Failed to inspect volume: {cause}" when the disk service cannot be
// reached, "diskutil could not inspect the selected volume" when it cannot
// tell, "Could not find device identifier for removable drive" when it names
// no device. Blocks until the disk service answers.
common::Expected<VolumeInfo, std::string> volume_info_for_path(platform::DiskUtility& disks,
                                                               const std::filesystem::path& path);

}  // namespace sorvane::video
