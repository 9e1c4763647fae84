#pragma once
// The disk utility on Linux: UDisks2 over the system D-Bus. One
// GetManagedObjects call per question; the volume behind a path is the block
// device whose device number is the path's st_dev.
#include <gio/gio.h>
#include <sys/types.h>

#include "platform/disk_utility.h"

namespace sorvane::platform {

class UdisksDiskUtility final : public DiskUtility {
 public:
  DiskResult<VolumeFacts> info(const std::filesystem::path& path) override;
  std::optional<std::string> system_volume_name() override;
};

// The facts of the block device numbered `device` among UDisks2's managed
// objects (a{oa{sa{sv}}}, as GetManagedObjects answers). kNotInspected when
// no block device has that number.
DiskResult<VolumeFacts> volume_facts_from_objects(GVariant* managed_objects, dev_t device);

}  // namespace sorvane::platform
