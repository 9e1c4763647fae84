/*
 * Answers disk questions from memory and acts on plain folders, with one mutex around the shared
 * answers, failures and action list. An action is recorded before its injected failure is
 * returned, so a failed one still shows in the list. Erasing checks the device through the same
 * lookup that info uses, and is the one action that changes the disk.
 */
#include "platform/disk_utility_fake.h"

#include <system_error>
#include <utility>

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
  return info_locked(path);
}

// The caller must hold mutex_, which is not recursive; erase_volume_exfat calls this with the lock
// already taken. An injected failure wins over a path set by set_volume, which in turn wins over
// the folder rule.
DiskResult<VolumeFacts> FakeDiskUtility::info_locked(const std::filesystem::path& path) const {
  if (failure_) return common::unexpected(*failure_);
  if (const auto found = volumes_.find(path); found != volumes_.end()) return found->second;
  std::error_code error;
  if (folders_are_cards_ && std::filesystem::is_directory(path, error)) {
    const std::string name = path.filename().string();
    // A folder /cards/A001 gives device "A001", label "A001" and exfat; the flags say not a system
    // device, removable, external, writable, no disk image, SD card.
    return VolumeFacts{name, "exfat", name, false, true, true, false, false, true};
  }
  return common::unexpected(
      DiskUtilityError{DiskUtilityError::Kind::kNotInspected, "no volume at " + path.string()});
}

std::optional<std::string> FakeDiskUtility::system_volume_name() {
  std::lock_guard lock(mutex_);
  return system_volume_name_;
}

void FakeDiskUtility::fail_action(const std::string& verb, DiskUtilityError error) {
  std::lock_guard lock(mutex_);
  failing_actions_.insert_or_assign(verb, std::move(error));
}

std::vector<std::vector<std::string>> FakeDiskUtility::actions() const {
  std::lock_guard lock(mutex_);
  return actions_;
}

// The caller holds mutex_ and passes at least the verb. The verb is looked up before the move,
// because the vector's contents are gone afterwards.
std::optional<DiskUtilityError> FakeDiskUtility::note_action(std::vector<std::string> action) {
  const auto failing = failing_actions_.find(action.front());
  actions_.push_back(std::move(action));
  if (failing == failing_actions_.end()) return std::nullopt;
  return failing->second;
}

DiskDone FakeDiskUtility::unmount_disk(const std::filesystem::path& target) {
  std::lock_guard lock(mutex_);
  if (auto failure = note_action({"unmountDisk", target.string()})) return common::unexpected(*failure);
  return std::monostate{};
}

DiskDone FakeDiskUtility::erase_volume_exfat(const std::string& label, const std::string& device,
                                             const std::filesystem::path& mount_point) {
  std::lock_guard lock(mutex_);
  if (auto failure = note_action({"eraseVolume", "exfat", label, device, mount_point.string()})) {
    return common::unexpected(*failure);
  }
  const DiskResult<VolumeFacts> facts = info_locked(mount_point);
  // A failed lookup, one injected by fail_with included, leaves this empty, so a real device path
  // does not match and nothing is erased.
  const std::string mounted = facts ? facts->device : std::string();
  // Folder cards have bare device names: for "A001" both "A001" and "/dev/A001" are accepted.
  if (mounted != device && "/dev/" + mounted != device) {
    return common::unexpected(DiskUtilityError{DiskUtilityError::Kind::kFailed,
                                               device + " is not the volume mounted at " +
                                                   mount_point.string()});
  }
  // The folder stands for the card: erasing it leaves it empty. Links inside
  // are removed, never followed.
  std::error_code error;
  // The paths are gathered first because removing entries during the walk leaves it unspecified
  // what the iterator still sees.
  std::vector<std::filesystem::path> entries;
  for (std::filesystem::directory_iterator entry(mount_point, error), end; !error && entry != end;
       entry.increment(error)) {
    entries.push_back(entry->path());
  }
  for (const std::filesystem::path& entry : entries) {
    // The first error ends the erasure; entries removed before it stay removed.
    if (error) break;
    std::filesystem::remove_all(entry, error);
  }
  if (error) {
    return common::unexpected(DiskUtilityError{DiskUtilityError::Kind::kFailed, error.message()});
  }
  return std::monostate{};
}

}  // namespace sorvane::platform
