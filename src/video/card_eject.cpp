/*
 * Unmounts a camera card after a chain of checks, each of which ends the command with its own
 * refusal. The path is resolved first, and the later steps use only the canonical form. Nothing on
 * the disk is touched until every check has passed.
 */
#include "video/card_eject.h"

#include <exception>

#include "common/log.h"
#include "common/path_text.h"
#include "video/camera_layout.h"
#include "video/card_drive_guard.h"
#include "video/volume_info.h"

namespace sorvane::video {

common::Expected<nlohmann::json, std::string> eject_removable_drive_blocking(
    platform::DiskUtility& disks, const std::string& drive_path) {
  auto canonical = resolve_card_drive(drive_path, "eject");
  if (!canonical) return common::unexpected(std::move(canonical).error());
  if (!camera_media_layout(*canonical)) {
    return common::unexpected(std::string("Refusing to eject: selected drive does not look like a camera card"));
  }
  auto info = volume_info_for_path(disks, *canonical);
  if (!info) return common::unexpected(std::move(info).error());
  if (info->disk_image) return common::unexpected(std::string("Refusing to eject a disk image"));
  // An SD card in a built-in reader may be reported as internal and not removable; with
  // secure_digital set it passes both inner checks. An internal volume without it gets the more
  // specific refusal.
  if (!info->removable_or_external) {
    if (info->internal && !info->secure_digital) {
      return common::unexpected(std::string("Refusing to eject an internal drive"));
    }
    if (!info->secure_digital) {
      return common::unexpected(std::string("Refusing to eject: selected volume is not removable/external"));
    }
  }
  log::logger(log::kVideo)->info("Ejecting removable drive {}", common::path_to_text(*canonical));
  const platform::DiskDone unmounted = disks.unmount_disk(*canonical);
  if (!unmounted) return common::unexpected(disk_action_error(unmounted.error()));
  // Success has no data to report, so the answer is JSON null.
  return nlohmann::json(nullptr);
}

common::Expected<nlohmann::json, std::string> eject_removable_drive(const std::string& drive_path) {
  try {
    // The temporary disk utility lives until the whole call has returned.
    return eject_removable_drive_blocking(*platform::make_disk_utility(), drive_path);
  } catch (const std::exception& failure) {
    return common::unexpected(std::string("Eject task failed: ") + failure.what());
  }
}

}  // namespace sorvane::video
