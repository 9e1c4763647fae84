#pragma once
// A disk utility that answers what it was told: for tests, and for demos
// whose cards are plain folders. Letting a card go unmounts nothing; erasing
// one empties its folder. Every action is kept as the argument vector a disk
// tool would have been given, for tests to read.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/disk_utility.h"

namespace sorvane::platform {

class FakeDiskUtility final : public DiskUtility {
 public:
  // Answers every existing folder as a removable exFAT SD card labelled, and
  // named as a device, after the folder.
  static std::unique_ptr<FakeDiskUtility> treating_folders_as_cards();

  // The facts `info` answers for exactly this path.
  void set_volume(const std::filesystem::path& path, VolumeFacts facts);
  // Every later `info` call fails so.
  void fail_with(DiskUtilityError error);
  void set_system_volume_name(std::optional<std::string> name);
  // Every later action named so ("unmountDisk", "eraseVolume") fails so.
  void fail_action(const std::string& verb, DiskUtilityError error);

  // The actions so far, oldest first: {"unmountDisk", target} and
  // {"eraseVolume", "exfat", label, device, mount point}.
  std::vector<std::vector<std::string>> actions() const;

  DiskResult<VolumeFacts> info(const std::filesystem::path& path) override;
  std::optional<std::string> system_volume_name() override;
  DiskDone unmount_disk(const std::filesystem::path& target) override;
  DiskDone erase_volume_exfat(const std::string& label, const std::string& device,
                              const std::filesystem::path& mount_point) override;

 private:
  DiskResult<VolumeFacts> info_locked(const std::filesystem::path& path) const;
  // Keeps the action; its injected failure, if any.
  std::optional<DiskUtilityError> note_action(std::vector<std::string> action);

  mutable std::mutex mutex_;
  std::map<std::filesystem::path, VolumeFacts> volumes_;
  std::optional<DiskUtilityError> failure_;
  std::optional<std::string> system_volume_name_;
  std::map<std::string, DiskUtilityError> failing_actions_;
  std::vector<std::vector<std::string>> actions_;
  bool folders_are_cards_ = false;
};

}  // namespace sorvane::platform
