#include "video/card_format.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include <exception>

#include "common/log.h"
#include "common/path_text.h"
#include "video/card_drive_guard.h"
#include "video/media_walk.h"
#include "video/path_pieces.h"
#include "video/verified_copy_record.h"
#include "video/volume_info.h"
#include "video/volume_label.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

using FormatResult = common::Expected<nlohmann::json, std::string>;
using Refusal = std::optional<std::string>;

Refusal check_volume(const VolumeInfo& info) {
  if (info.disk_image) return "Refusing to format a disk image";
  if (info.read_only) return "Refusing to format a read-only drive";
  if (!info.removable_media) {
    if (info.internal && !info.secure_digital) return "Refusing to format an internal drive";
    if (!info.secure_digital) return "Refusing to format: selected volume is not a removable camera card";
  }
  return std::nullopt;
}

Refusal check_matches_record(const std::string& volume, const VerifiedCopyFingerprint& recorded,
                             const std::string& name_now, const MediaStats& now) {
  if (recorded.volume_name == name_now && recorded.video_count == now.video_count &&
      recorded.photo_count == now.photo_count && recorded.media_bytes == now.media_bytes) {
    return std::nullopt;
  }
  return fmt::format(
      "Refusing to format {}: this volume no longer matches the media Sorvane verified-copied "
      "(recorded \"{}\" with {} videos / {} photos / {} bytes; now \"{}\" with {} videos / {} photos / "
      "{} bytes). A different or modified card may be mounted at this path, or it holds media Sorvane "
      "never copied — format it manually only if you are certain.",
      volume, recorded.volume_name, recorded.video_count, recorded.photo_count, recorded.media_bytes,
      name_now, now.video_count, now.photo_count, now.media_bytes);
}

// A card whose only copy is gone must never be erased: each copy the record
// names must still be a file of the size it was verified at.
Refusal check_copies_remain(const std::string& volume, const VerifiedCopyFingerprint& recorded) {
  for (const RecordedCopy& copy : recorded.copies) {
    struct stat facts {};
    if (::lstat(copy.path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode) ||
        static_cast<std::uint64_t>(facts.st_size) != copy.size_bytes) {
      return fmt::format(
          "Refusing to format {}: its verified copy {} is missing or no longer holds {} bytes. "
          "Re-import the card in this session before formatting.",
          volume, common::path_to_text(copy.path), copy.size_bytes);
    }
  }
  return std::nullopt;
}

void unmount_after_format(platform::DiskUtility& disks, const std::string& target) {
  const auto& log = log::logger(log::kVideo);
  const platform::DiskDone unmounted = disks.unmount_disk(target);
  if (unmounted) {
    log->info("Unmounted {} after format", target);
  } else if (unmounted.error().kind == platform::DiskUtilityError::Kind::kUnreachable) {
    log->warn("Card formatted but diskutil unmount of {} could not start: {}", target,
              unmounted.error().message);
  } else {
    log->warn("Card formatted but unmount of {} failed (eject manually before pulling): {}", target,
              unmounted.error().message);
  }
}

}  // namespace

FormatResult format_removable_drive_blocking(platform::DiskUtility& disks, const std::string& drive_path,
                                             const std::string& volume_name) {
  auto canonical = resolve_card_drive(drive_path, "format");
  if (!canonical) return common::unexpected(std::move(canonical).error());
  struct stat dcim {};
  if (::stat((*canonical / "DCIM").c_str(), &dcim) != 0) {
    return common::unexpected(std::string("Refusing to format: selected drive does not look like a camera card"));
  }
  auto info = volume_info_for_path(disks, *canonical);
  if (!info) return common::unexpected(std::move(info).error());
  if (Refusal refusal = check_volume(*info)) return common::unexpected(std::move(*refusal));

  const std::string volume = common::path_to_text(*canonical);
  const std::optional<VerifiedCopyFingerprint> recorded = verified_copy_fingerprint(volume);
  if (!recorded) {
    return common::unexpected("Refusing to format " + volume +
                              ": no verified Sorvane copy is on record for this volume. Re-import the "
                              "card in this session before formatting.");
  }
  const MediaStats now = full_volume_media_fingerprint(*canonical);
  if (Refusal refusal = check_matches_record(volume, *recorded, last_name_text(*canonical), now)) {
    return common::unexpected(std::move(*refusal));
  }
  if (Refusal refusal = check_copies_remain(volume, *recorded)) return common::unexpected(std::move(*refusal));

  const std::string label = sanitize_volume_name(volume_name);
  const std::string target = "/dev/" + info->device;
  log::logger(log::kVideo)->warn("Formatting removable drive {} as ExFAT volume {} ({})", volume, label, target);
  const platform::DiskDone erased = disks.erase_volume_exfat(label, target, *canonical);
  if (!erased) return common::unexpected(disk_action_error(erased.error()));
  unmount_after_format(disks, target);
  forget_verified_copy(volume);
  return nlohmann::json(nullptr);
}

FormatResult format_removable_drive(const std::string& drive_path, const std::string& volume_name) {
  try {
    return format_removable_drive_blocking(*platform::make_disk_utility(), drive_path, volume_name);
  } catch (const std::exception& failure) {
    return common::unexpected(std::string("Format task failed: ") + failure.what());
  }
}

}  // namespace sorvane::video
