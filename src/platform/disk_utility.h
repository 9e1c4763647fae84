#pragma once
// The system's disk service as the card code sees it: facts about the volume
// behind a path, letting a card go, and erasing one.
// disk_utility_udisks talks to UDisks2 over D-Bus; disk_utility_fake serves
// tests and demos whose cards are plain folders.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "common/expected.h"

namespace sorvane::platform {

struct VolumeFacts {
  std::string device;             // the block device, "/dev/sdb1"
  std::string file_system;        // "exfat", "vfat", ...; "" when unknown
  std::string volume_name;        // the file system's label; "" when it has none
  bool system_device = true;      // part of the machine rather than plugged in
  bool removable_media = false;   // the medium comes out of its drive (a card)
  bool external = false;          // the drive is attached from outside (USB, SD bus)
  bool read_only = false;
  bool disk_image = false;        // a loop device backed by a file
  bool secure_digital = false;    // an SD or MMC card

  bool operator==(const VolumeFacts&) const = default;
};

struct DiskUtilityError {
  enum class Kind {
    kUnreachable,    // the disk service could not be asked at all
    kNotInspected,   // it was asked and could not tell (no such volume, ...)
    kFailed,         // it was asked to act and did not
  };
  Kind kind;
  std::string message;  // the cause, for the log and the error text
};

template <typename T>
using DiskResult = common::Expected<T, DiskUtilityError>;
using DiskDone = DiskResult<std::monostate>;

class DiskUtility {
 public:
  virtual ~DiskUtility() = default;
  // Facts of the volume that holds `path`. Blocks until the service answers.
  virtual DiskResult<VolumeFacts> info(const std::filesystem::path& path) = 0;
  // The label of the file system mounted at "/": the system volume, which is
  // never offered as a card. None when it has no label or cannot be asked.
  virtual std::optional<std::string> system_volume_name() = 0;

  // Unmounts every file system of the disk behind `target` (a mount point or
  // a block device such as "/dev/sdb1"), then powers the drive off or ejects
  // it where the drive can; that last step is best effort. Blocks.
  virtual DiskDone unmount_disk(const std::filesystem::path& target) = 0;

  // Erases `device` ("/dev/sdb1") to one exFAT file system labelled `label`,
  // unmounting it first. Refuses unless `device` is still the volume mounted
  // at `mount_point`: a card swapped since it was inspected is never erased.
  // Blocks until the file system is written.
  virtual DiskDone erase_volume_exfat(const std::string& label, const std::string& device,
                                      const std::filesystem::path& mount_point) = 0;
};

// UDisks2; with $SORVANE_VOLUMES_ROOT set (cards kept as plain folders, which
// no disk service knows) the fake that takes each folder for an SD card.
// Read afresh at every call, like the other environment rules.
std::unique_ptr<DiskUtility> make_disk_utility();

}  // namespace sorvane::platform
