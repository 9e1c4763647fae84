/*
 * Picks the disk service behind the interface; a SORVANE_VOLUMES_ROOT that is set but empty counts
 * as unset and gives UDisks2.
 */
#include "platform/disk_utility.h"

#include <cstdlib>

#include "platform/disk_utility_fake.h"
#include "platform/disk_utility_udisks.h"

namespace sorvane::platform {

std::unique_ptr<DiskUtility> make_disk_utility() {
  const char* folder_root = std::getenv("SORVANE_VOLUMES_ROOT");
  if (folder_root != nullptr && *folder_root != '\0') return FakeDiskUtility::treating_folders_as_cards();
  return std::make_unique<UdisksDiskUtility>();
}

}  // namespace sorvane::platform
