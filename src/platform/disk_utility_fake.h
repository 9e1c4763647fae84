#pragma once
// A disk utility that answers what it was told: for tests, and for demos
// whose cards are plain folders.
#include <map>
#include <memory>
#include <mutex>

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

  DiskResult<VolumeFacts> info(const std::filesystem::path& path) override;
  std::optional<std::string> system_volume_name() override;

 private:
  std::mutex mutex_;
  std::map<std::filesystem::path, VolumeFacts> volumes_;
  std::optional<DiskUtilityError> failure_;
  std::optional<std::string> system_volume_name_;
  bool folders_are_cards_ = false;
};

}  // namespace sorvane::platform
