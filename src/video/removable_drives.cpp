/*
 * Lists the mounted removable volumes and marks the camera cards among them. A poll enters through
 * detect_removable_drives, which shares one running walk between callers; the walk reads the mount
 * table, and list_removable_drives turns each volume into an entry and sorts them.
 */
#include "video/removable_drives.h"

#include <algorithm>
#include <exception>

#include "common/path_text.h"
#include "platform/mount_table.h"
#include "video/camera_layout.h"
#include "video/path_pieces.h"
#include "video/shared_run.h"

namespace sorvane::video {

namespace fs = std::filesystem;

std::vector<RemovableDrive> list_removable_drives(const std::vector<fs::path>& volumes,
                                                  const std::optional<std::string>& system_volume_name) {
  std::vector<RemovableDrive> drives;
  for (const fs::path& volume : volumes) {
    const std::optional<std::string> name = last_name(volume);
    // Compared as raw bytes, before any replacement of invalid UTF-8. A volume without a name is
    // never skipped.
    if (name && system_volume_name && *name == *system_volume_name) continue;
    RemovableDrive drive;
    drive.path = common::path_to_text(volume);
    drive.name = name ? common::utf8_lossy(*name) : "Unknown Drive";
    if (const auto layout = camera_media_layout(volume)) {
      const MediaStats stats = media_kind_stats_in_roots(layout->roots);
      drive.is_camera_card = true;
      drive.video_count = stats.video_count;
      drive.photo_count = stats.photo_count;
      drive.media_bytes = stats.media_bytes;
    }
    drives.push_back(std::move(drive));
  }
  // Volumes that are not cards all have a count of 0, so the stable sort leaves them in mount
  // order behind the cards, even behind a card with no videos.
  std::stable_sort(drives.begin(), drives.end(), [](const RemovableDrive& a, const RemovableDrive& b) {
    if (a.is_camera_card != b.is_camera_card) return a.is_camera_card;
    return a.video_count > b.video_count;
  });
  return drives;
}

std::vector<RemovableDrive> detect_removable_drives_blocking(platform::DiskUtility& disks) {
  const std::vector<fs::path> volumes =
      platform::removable_volume_paths(platform::read_mount_table());
  // With nothing mounted, the disk utility is not asked for the system volume's name.
  if (volumes.empty()) return {};
  return list_removable_drives(volumes, disks.system_volume_name());
}

common::Expected<std::vector<RemovableDrive>, std::string> detect_removable_drives() {
  // Static so that all callers meet in the same object; a local one would give each poll its own
  // walk.
  static SharedRun<std::vector<RemovableDrive>> running_poll;
  try {
    return running_poll.run([] {
      const std::unique_ptr<platform::DiskUtility> disks = platform::make_disk_utility();
      return detect_removable_drives_blocking(*disks);
    });
  } catch (const std::exception& failure) {
    return common::unexpected(std::string("Drive detection task failed: ") + failure.what());
  }
}

}  // namespace sorvane::video
