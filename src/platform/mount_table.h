#pragma once
// The mounted file systems as the kernel lists them (/proc/self/mountinfo),
// and the volumes among them that the removable-media roots hold.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::platform {

struct MountEntry {
  std::filesystem::path mount_point;  // octal escapes (\040 ...) decoded
  std::string file_system;            // "exfat", "vfat", ...
  std::string source;                 // "/dev/sdb1", ...
};

// Parses mountinfo text; lines that do not have its shape are skipped.
std::vector<MountEntry> parse_mount_table(std::string_view mountinfo);

// This process's mount table; empty when it cannot be read.
std::vector<MountEntry> read_mount_table();

// The volumes under the removable-media roots, in the order they appear: with
// $SORVANE_VOLUMES_ROOT every entry of that folder (tests and demos keep cards
// there as plain folders); otherwise each mount point directly below
// /media/<user> or /run/media/<user>, once, so an empty folder left behind by
// an unmount is not taken for a volume.
std::vector<std::filesystem::path> removable_volume_paths(const std::vector<MountEntry>& mounts);

}  // namespace sorvane::platform
