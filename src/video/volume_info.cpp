/*
 * Boils one disk-utility answer down to the VolumeInfo the guards compare, or to a fixed error
 * text. The query comes first, then the device name is cut to its bare form, and only an answer
 * with a name left is logged and returned.
 */
#include "video/volume_info.h"

#include <string_view>

#include "common/log.h"
#include "common/real_format.h"

namespace sorvane::video {

common::Expected<VolumeInfo, std::string> volume_info_for_path(platform::DiskUtility& disks,
                                                               const std::filesystem::path& path) {
  const platform::DiskResult<platform::VolumeFacts> facts = disks.info(path);
  if (!facts) {
    // Only this kind passes its cause on; the others share one text without details.
    if (facts.error().kind == platform::DiskUtilityError::Kind::kUnreachable) {
      return common::unexpected("Failed to inspect volume: " + facts.error().message);
    }
    return common::unexpected(std::string("diskutil could not inspect the selected volume"));
  }
  std::string_view device = facts->device;
  // "/dev/sdb1" becomes "sdb1", a bare "sdb1" stays as it is, and "/dev/" alone ends up empty and
  // is refused.
  if (device.starts_with("/dev/")) device.remove_prefix(5);
  if (device.empty()) {
    return common::unexpected(std::string("Could not find device identifier for removable drive"));
  }
  // Filled by position: swapping two of the bools would still compile.
  const VolumeInfo info{std::string(device),
                        facts->system_device,
                        facts->disk_image,
                        facts->read_only,
                        facts->removable_media || facts->external,
                        facts->removable_media,
                        facts->secure_digital};
  log::logger(log::kVideo)
      ->info("Format guard volume info: device={}, internal={}, removable_or_external={}, "
             "secure_digital={}, read_only={}, disk_image={}",
             info.device, common::format_bool(info.internal),
             common::format_bool(info.removable_or_external),
             common::format_bool(info.secure_digital), common::format_bool(info.read_only),
             common::format_bool(info.disk_image));
  return info;
}

}  // namespace sorvane::video
