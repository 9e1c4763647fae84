/*
 * Checks the parsing of the kernel's mount table and the choice of removable volumes from it. One
 * sample table feeds the tests: parse_mount_table turns its text into entries, and
 * removable_volume_paths keeps those that lie directly under a removable media root. Those roots
 * depend on the environment, so the volume tests set it before calling.
 */
#include "platform/mount_table.h"

#include <gtest/gtest.h>

#include "../support/scoped_env.h"
#include "../support/temp_folder.h"

namespace sorvane::platform {
namespace {

namespace fs = std::filesystem;

// Lines as the kernel writes them: optional fields before "-", octal escapes.
constexpr const char* kMountInfo =
    "22 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
    "90 22 8:17 / /media/op/GOPRO rw,nosuid,nodev shared:50 master:3 - exfat /dev/sdb1 rw\n"
    "91 22 8:33 / /run/media/op/My\\040Card rw,nosuid - vfat /dev/sdc1 rw\n"
    "92 90 8:17 / /media/op/GOPRO rw - exfat /dev/sdb1 rw\n"
    "93 90 0:50 / /media/op/GOPRO/nested rw - tmpfs tmpfs rw\n"
    "94 22 8:49 / /media/other/CARD rw - exfat /dev/sdd1 rw\n"
    "95 22 0:51 / /media/op rw - tmpfs tmpfs rw\n"
    "garbage line\n"
    "96 22 8:65 / /media/op/NOSEP rw exfat /dev/sde1 rw\n";

TEST(MountTable, ParsesMountPointsTypesAndSources) {
  const std::vector<MountEntry> mounts = parse_mount_table(kMountInfo);
  ASSERT_EQ(mounts.size(), 7u);
  EXPECT_EQ(mounts[0].mount_point, "/");
  EXPECT_EQ(mounts[1].mount_point, "/media/op/GOPRO");
  EXPECT_EQ(mounts[1].file_system, "exfat");
  EXPECT_EQ(mounts[1].source, "/dev/sdb1");
  // The escape \040 is octal for 32, a space.
  EXPECT_EQ(mounts[2].mount_point, "/run/media/op/My Card");
  EXPECT_EQ(mounts[2].file_system, "vfat");
  EXPECT_TRUE(parse_mount_table("").empty());
}

// GOPRO is mounted twice but listed once. The nested mount is too deep, CARD belongs to another
// user's root, and /media/op is a root itself rather than a child of one.
TEST(MountTable, VolumesAreMountPointsDirectlyUnderTheRemovableMediaRoots) {
  testing::ScopedEnv env;
  env.set("SORVANE_VOLUMES_ROOT", std::nullopt);
  env.set("USER", "op");
  EXPECT_EQ(removable_volume_paths(parse_mount_table(kMountInfo)),
            (std::vector<fs::path>{"/media/op/GOPRO", "/run/media/op/My Card"}));
}

// CARD is an ordinary folder with no entry in the table, yet it is returned, and the table's own
// volumes are not.
TEST(MountTable, AFolderOfPlainCardFoldersReplacesTheMountTable) {
  testing::ScopedEnv env;
  testing::TempFolder folder;
  fs::create_directory(folder.path() / "CARD");
  env.set("SORVANE_VOLUMES_ROOT", folder.path().string());
  EXPECT_EQ(removable_volume_paths(parse_mount_table(kMountInfo)),
            std::vector<fs::path>{folder.path() / "CARD"});
}

}  // namespace
}  // namespace sorvane::platform
