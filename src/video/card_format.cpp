/*
 * Erases a camera card as ExFAT, but only after showing that what it holds was copied and that the
 * copies are still good. The checks run from cheap to costly: path and volume facts, the record of
 * verified copies, the card's files against that record, then the copies themselves, which are
 * read back and hashed. Each check returns a refusal text or nothing, and the first refusal ends
 * the command. The record is looked up by the card's canonical path and dropped once the erase has
 * succeeded.
 */
#include "video/card_format.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <exception>
#include <map>
#include <optional>
#include <vector>

#include "common/log.h"
#include "common/path_text.h"
#include "video/byte_count.h"
#include "video/card_drive_guard.h"
#include "video/card_files.h"
#include "video/content_hash.h"
#include "video/copy_progress.h"
#include "video/folder_walk.h"
#include "video/long_path.h"
#include "video/media_kind.h"
#include "video/media_walk.h"
#include "video/path_pieces.h"
#include "video/unique_fd.h"
#include "video/verified_copy_record.h"
#include "video/volume_info.h"
#include "video/volume_label.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

using FormatResult = common::Expected<nlohmann::json, std::string>;
using Refusal = std::optional<std::string>;

// Both parts go into one number, so 2 s and 5 ns become 2000000005 and times can be compared
// exactly with the record.
std::int64_t mtime_ns(const struct stat& facts) {
  return static_cast<std::int64_t>(facts.st_mtim.tv_sec) * 1'000'000'000 + facts.st_mtim.tv_nsec;
}

// Used by both passes over the copies, so a copy that vanishes between them is reported in the
// same words.
std::string copies_gone(const std::string& volume, const RecordedCopy& copy) {
  return fmt::format(
      "Refusing to format {}: its verified copy {} is missing or no longer holds {} bytes. "
      "Re-import the card in this session before formatting.",
      volume, common::path_to_text(copy.path), copy.size_bytes);
}

// Nothing returned means the volume may be formatted as far as its own facts go.
Refusal check_volume(const VolumeInfo& info) {
  if (info.disk_image) return "Refusing to format a disk image";
  if (info.read_only) return "Refusing to format a read-only drive";
  // Stricter than eject, which also accepts a volume that is merely external: here the media must
  // be removable, or the volume an SD card, which passes even when internal.
  if (!info.removable_media) {
    if (info.internal && !info.secure_digital) return "Refusing to format an internal drive";
    if (!info.secure_digital) return "Refusing to format: selected volume is not a removable camera card";
  }
  return std::nullopt;
}

// Compares only the name and totals, which catches a swapped card early and lets the refusal show
// both sides. Equal totals do not prove equal files; check_every_file_recorded settles that.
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

// Files named in a refusal; the rest are counted.
constexpr std::size_t kFilesNamed = 10;

std::string uncopied_files(const std::string& volume, const fs::path& canonical,
                           const std::vector<fs::path>& files) {
  std::string names;
  for (std::size_t i = 0; i < files.size() && i < kFilesNamed; ++i) {
    if (i > 0) names += ", ";
    // Names are given relative to the card's root to keep the text short. With 12 files, ten are
    // named and " and 2 more" follows.
    names += common::path_to_text(files[i].lexically_relative(canonical));
  }
  if (files.size() > kFilesNamed) names += fmt::format(" and {} more", files.size() - kFilesNamed);
  return fmt::format(
      "Refusing to format {}: {} file(s) on this volume have no verified Sorvane copy: {}. Re-import the card "
      "in this session so that they are copied, or copy them yourself, before formatting.",
      volume, files.size(), names);
}

// A folder the guard could not list may hold anything: a guard that could
// not look has not seen that the card is safe to erase.
std::string unreadable_card(const std::string& volume, const std::vector<WalkFailure>& failures) {
  return fmt::format(
      "Refusing to format {}: Sorvane could not read {}, so it cannot tell whether the card holds files "
      "without a verified copy. Make it readable and re-import the card, or copy it yourself, before formatting.",
      volume, walk_failures_text(failures, kFilesNamed));
}

// The counts can agree while the files differ (one file copied again in
// place of another, a file swapped for one of the same length): every media
// file on the card must be a file the record holds, by path, length and
// modification time. So must every other file (RAW photos, separate sound,
// another camera's clips): erasing the card must never take a file that was
// never copied. Only the volume's own housekeeping is left out.
Refusal check_every_file_recorded(const std::string& volume, const fs::path& canonical,
                                  const VerifiedCopyFingerprint& recorded, const std::vector<CardFile>& files) {
  // The map points into the record's own list, which must stay unchanged while the map is in use.
  // If a source appears twice, emplace keeps the first copy.
  std::map<fs::path, const RecordedCopy*> by_source;
  for (const RecordedCopy& copy : recorded.copies) by_source.emplace(copy.source, &copy);
  std::optional<fs::path> changed_media;
  std::vector<fs::path> uncopied;
  for (const CardFile& file : files) {
    // The lookup is by full path, so the record must hold source paths in the same canonical form
    // as this listing.
    const auto found = by_source.find(file.path);
    if (found != by_source.end() && static_cast<std::uint64_t>(file.facts.st_size) == found->second->size_bytes &&
        mtime_ns(file.facts) == found->second->source_mtime_ns) {
      continue;
    }
    // Other files are all collected, because the refusal lists them; for media the first mismatch
    // is enough. A file that is on record but has a new length or time lands here as well.
    if (!media_file_kind(file.path)) {
      uncopied.push_back(file.path);
    } else if (!changed_media) {
      changed_media = file.path;
    }
  }
  // Changed media are reported ahead of uncopied other files when the card has both.
  if (changed_media) {
    return fmt::format(
        "Refusing to format {}: {} on this volume is not a file Sorvane verified-copied, or it changed "
        "since. Re-import the card in this session before formatting.",
        volume, common::path_to_text(*changed_media));
  }
  if (!uncopied.empty()) return uncopied_files(volume, canonical, uncopied);
  return std::nullopt;
}

// A card whose only copy is gone must never be erased: each copy the record
// names must still be a file of the size it was verified at.
Refusal check_copies_remain(const std::string& volume, const VerifiedCopyFingerprint& recorded) {
  for (const RecordedCopy& copy : recorded.copies) {
    // A copy of a card file keeps the card's path below its folder, which
    // may be longer than the system takes whole.
    const UniqueFd fd = open_any_length(copy.path, O_PATH | O_NOFOLLOW);
    struct stat facts {};
    // O_PATH needs no read permission and suffices for fstat. Together with O_NOFOLLOW it opens a
    // link itself, which the regular-file test then turns away, so a link cannot stand in for a
    // copy.
    if (!fd || ::fstat(fd.get(), &facts) != 0 || !S_ISREG(facts.st_mode) ||
        static_cast<std::uint64_t>(facts.st_size) != copy.size_bytes) {
      return copies_gone(volume, copy);
    }
  }
  return std::nullopt;
}

// ... and must still hold what was copied: each copy is read back from its
// medium and hashed again, with the copy's progress events.
Refusal check_copies_intact(shell::AppHandle* app, const std::string& volume,
                            const VerifiedCopyFingerprint& recorded) {
  std::uint64_t total_bytes = 0;
  // Summed beforehand so that progress has a fixed total; the sum stops at the largest value
  // instead of wrapping.
  for (const RecordedCopy& copy : recorded.copies) total_bytes = saturating_add(total_bytes, copy.size_bytes);
  CopyProgress progress(app, std::string(kCopyCheckJobPrefix) + volume, total_bytes, recorded.copies.size());
  std::uint64_t done_bytes = 0;
  for (std::size_t i = 0; i < recorded.copies.size(); ++i) {
    const RecordedCopy& copy = recorded.copies[i];
    const std::string name = last_name_text(copy.path);
    // O_NONBLOCK keeps the open from hanging if a named pipe now sits at this path; the
    // regular-file test below then refuses it.
    const UniqueFd fd = open_any_length(copy.path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    struct stat facts {};
    // Checked again on the descriptor that is about to be read, since the file may have changed
    // after check_copies_remain looked at it.
    if (!fd || ::fstat(fd.get(), &facts) != 0 || !S_ISREG(facts.st_mode) ||
        static_cast<std::uint64_t>(facts.st_size) != copy.size_bytes) {
      return copies_gone(volume, copy);
    }
    // Progress counts the finished copies plus the bytes read of this one: with copies of 100 and
    // 50 bytes, 20 bytes into the second reports 120 of 150.
    auto read = read_back_from_medium(fd.get(), [&](std::uint64_t file_bytes) {
      progress.report(saturating_add(done_bytes, file_bytes), i + 1, name, false);
    });
    // The length read is compared too, as the file may grow or shrink after the fstat. A failed
    // read gives the same refusal, with "unreadable" in place of the checksum.
    if (!read || read->bytes != copy.size_bytes || !XXH128_isEqual(read->hash, copy.hash)) {
      return fmt::format(
          "Refusing to format {}: its verified copy {} no longer holds what was copied from the card "
          "(checksum {}, expected {}). Re-import the card in this session before formatting.",
          volume, common::path_to_text(copy.path), read ? content_hash_hex(read->hash) : "unreadable",
          content_hash_hex(copy.hash));
    }
    // Moves on only once the copy has passed, so the next copy's progress starts from the full
    // size of this one.
    done_bytes = saturating_add(done_bytes, copy.size_bytes);
    progress.report(done_bytes, i + 1, name, true);
  }
  return std::nullopt;
}

// Returns nothing because the card is already erased by now: a failed unmount is only logged as a
// warning and does not make the format fail.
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
                                             const std::string& volume_name, shell::AppHandle* app) {
  auto canonical = resolve_card_drive(drive_path, "format");
  if (!canonical) return common::unexpected(std::move(canonical).error());
  struct stat dcim {};
  // Eject also accepts a card with loose media or maker folders, but here an entry named DCIM must
  // be present.
  if (::stat((*canonical / "DCIM").c_str(), &dcim) != 0) {
    return common::unexpected(std::string("Refusing to format: selected drive does not look like a camera card"));
  }
  auto info = volume_info_for_path(disks, *canonical);
  if (!info) return common::unexpected(std::move(info).error());
  if (Refusal refusal = check_volume(*info)) return common::unexpected(std::move(*refusal));

  const std::string volume = common::path_to_text(*canonical);
  // The text of the canonical path is the record's key, and the same text must be passed to
  // forget_verified_copy below.
  const std::optional<VerifiedCopyFingerprint> recorded = verified_copy_fingerprint(volume);
  if (!recorded) {
    return common::unexpected("Refusing to format " + volume +
                              ": no verified Sorvane copy is on record for this volume. Re-import the "
                              "card in this session before formatting.");
  }
  // The card is listed once, and both the totals and the file-by-file check use that list, so they
  // judge the same state of the card.
  const auto files = card_files(*canonical);
  if (!files) return common::unexpected(unreadable_card(volume, files.error()));
  MediaStats now;
  for (const CardFile& file : *files) count_media_file(now, file.path, static_cast<std::uint64_t>(file.facts.st_size));
  if (Refusal refusal = check_matches_record(volume, *recorded, last_name_text(*canonical), now)) {
    return common::unexpected(std::move(*refusal));
  }
  if (Refusal refusal = check_every_file_recorded(volume, *canonical, *recorded, *files)) {
    return common::unexpected(std::move(*refusal));
  }
  // Looking at sizes first finds a missing copy at once, before the long read of all copies
  // begins.
  if (Refusal refusal = check_copies_remain(volume, *recorded)) return common::unexpected(std::move(*refusal));
  if (Refusal refusal = check_copies_intact(app, volume, *recorded)) return common::unexpected(std::move(*refusal));

  const std::string label = sanitize_volume_name(volume_name);
  // The volume info holds the device name without its folder, so "sdb1" becomes "/dev/sdb1".
  const std::string target = "/dev/" + info->device;
  log::logger(log::kVideo)->warn("Formatting removable drive {} as ExFAT volume {} ({})", volume, label, target);
  const platform::DiskDone erased = disks.erase_volume_exfat(label, target, *canonical);
  // A failed erase returns before the record is forgotten, so the command can be tried again
  // without a new import.
  if (!erased) return common::unexpected(disk_action_error(erased.error()));
  // Unmounts by device, since the old mount path need not outlast an erase that sets a new label.
  unmount_after_format(disks, target);
  // The record describes files that are now gone; without it, a later format at this path is
  // refused until a card has been imported there again.
  forget_verified_copy(volume);
  return nlohmann::json(nullptr);
}

FormatResult format_removable_drive(shell::AppHandle& app, const std::string& drive_path,
                                    const std::string& volume_name) {
  try {
    // The disk utility is a temporary that lives until the blocking call has returned. Exceptions
    // from making it are caught here too.
    return format_removable_drive_blocking(*platform::make_disk_utility(), drive_path, volume_name, &app);
  } catch (const std::exception& failure) {
    return common::unexpected(std::string("Format task failed: ") + failure.what());
  }
}

}  // namespace sorvane::video
