#include "platform/disk_utility_fake.h"

#include <system_error>

namespace sorvane::platform {

std::unique_ptr<FakeDiskUtility> FakeDiskUtility::treating_folders_as_cards() {
  auto fake = std::make_unique<FakeDiskUtility>();
  fake->folders_are_cards_ = true;
  return fake;
}

void FakeDiskUtility::set_volume(const std::filesystem::path& path, VolumeFacts facts) {
  std::lock_guard lock(mutex_);
  volumes_[path] = std::move(facts);
}

void FakeDiskUtility::fail_with(DiskUtilityError error) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(error);
}

void FakeDiskUtility::set_system_volume_name(std::optional<std::string> name) {
  std::lock_guard lock(mutex_);
  system_volume_name_ = std::move(name);
}

DiskResult<VolumeFacts> FakeDiskUtility::info(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  if (failure_) return common::unexpected(*failure_);
  if (const auto found = volumes_.find(path); found != volumes_.end()) return found->second;
  std::error_code error;
  if (folders_are_cards_ && std::filesystem::is_directory(path, error)) {
    const std::string name = path.filename().string();
    return VolumeFacts{name, "exfat", name, false, true, true, false, false, true};
  }
  return common::unexpected(
      DiskUtilityError{DiskUtilityError::Kind::kNotInspected, "no volume at " + path.string()});
}

std::optional<std::string> FakeDiskUtility::system_volume_name() {
  std::lock_guard lock(mutex_);
  return system_volume_name_;
}

}  // namespace sorvane::platform
