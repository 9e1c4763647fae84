#pragma once
// The disk utility on Linux: UDisks2 over the system D-Bus. One
// GetManagedObjects call per question; the volume behind a path is the block
// device whose device number is the path's st_dev. Actions are D-Bus method
// calls with typed arguments; nothing passes through a shell.
#include <gio/gio.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/disk_utility.h"

namespace sorvane::platform {

class UdisksDiskUtility final : public DiskUtility {
 public:
  DiskResult<VolumeFacts> info(const std::filesystem::path& path) override;
  std::optional<std::string> system_volume_name() override;
  DiskDone unmount_disk(const std::filesystem::path& target) override;
  DiskDone erase_volume_exfat(const std::string& label, const std::string& device,
                              const std::filesystem::path& mount_point) override;
};

// The facts of the block device numbered `device` among UDisks2's managed
// objects (a{oa{sa{sv}}}, as GetManagedObjects answers). kNotInspected when
// no block device has that number.
DiskResult<VolumeFacts> volume_facts_from_objects(GVariant* managed_objects, dev_t device);

// What letting a disk go takes: the objects of its mounted file systems, then
// the drive to power off (or else eject), either of which may be "".
struct UnmountPlan {
  std::vector<std::string> mounted_filesystems;
  std::string power_off_drive;
  std::string eject_drive;

  bool operator==(const UnmountPlan&) const = default;
};

// The plan for the disk holding the block device numbered `device`: every
// mounted file system on the same drive (only that block when it has no
// drive). kFailed "Could not find disk {what}" when no block has the number.
DiskResult<UnmountPlan> unmount_plan_from_objects(GVariant* managed_objects, dev_t device,
                                                  const std::string& what);

// The same, for a block device named by its path ("/dev/sdb1").
DiskResult<dev_t> device_number_of(GVariant* managed_objects, const std::string& device);

// The block to erase: the object of `device`, whose number must be
// `mounted_device` (the st_dev of the mount point it was inspected at), and
// whether its file system is still mounted.
struct EraseTarget {
  std::string block_object;
  bool mounted = false;

  bool operator==(const EraseTarget&) const = default;
};
DiskResult<EraseTarget> erase_target_from_objects(GVariant* managed_objects, const std::string& device,
                                                  dev_t mounted_device);

}  // namespace sorvane::platform
