#include "platform/disk_utility_udisks.h"

#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include "../support/scoped_env.h"
#include "../support/temp_folder.h"
#include "platform/disk_utility_fake.h"
#include "platform/glib_ref.h"

namespace sorvane::platform {
namespace {

// What UDisks2's GetManagedObjects answers, cut to the properties we read: an
// SD card in a USB reader (8:17), a loop-mounted image (7:3) and the system
// disk (259:2), whose drive is not listed.
constexpr const char* kObjects = R"(@a{oa{sa{sv}}} {
  objectpath '/org/freedesktop/UDisks2/block_devices/sdb1': {
    'org.freedesktop.UDisks2.Block': {
      'DeviceNumber': <uint64 2065>, 'Device': <b'/dev/sdb1'>, 'IdType': <'exfat'>,
      'IdLabel': <'GOPRO'>, 'ReadOnly': <false>, 'HintSystem': <false>,
      'Drive': <objectpath '/org/freedesktop/UDisks2/drives/Reader'>},
    'org.freedesktop.UDisks2.Filesystem': {'Size': <uint64 0>}},
  objectpath '/org/freedesktop/UDisks2/drives/Reader': {
    'org.freedesktop.UDisks2.Drive': {
      'Removable': <true>, 'MediaRemovable': <true>, 'ConnectionBus': <'usb'>,
      'Media': <'flash_sdxc'>}},
  objectpath '/org/freedesktop/UDisks2/block_devices/loop3': {
    'org.freedesktop.UDisks2.Block': {
      'DeviceNumber': <uint64 1795>, 'Device': <b'/dev/loop3'>, 'IdType': <'vfat'>,
      'IdLabel': <'IMAGE'>, 'ReadOnly': <true>, 'HintSystem': <false>,
      'Drive': <objectpath '/'>},
    'org.freedesktop.UDisks2.Loop': {'BackingFile': <b'/home/op/card.img'>}},
  objectpath '/org/freedesktop/UDisks2/block_devices/nvme0n1p2': {
    'org.freedesktop.UDisks2.Block': {
      'DeviceNumber': <uint64 66306>, 'Device': <b'/dev/nvme0n1p2'>, 'IdType': <'ext4'>,
      'IdLabel': <''>, 'ReadOnly': <false>, 'HintSystem': <true>,
      'Drive': <objectpath '/org/freedesktop/UDisks2/drives/Missing'>}}
})";

class UdisksFacts : public ::testing::Test {
 protected:
  UdisksFacts() : objects_(g_variant_ref_sink(g_variant_new_parsed(kObjects))) {}
  DiskResult<VolumeFacts> facts(unsigned major, unsigned minor) {
    return volume_facts_from_objects(objects_.get(), makedev(major, minor));
  }
  GVariantRef objects_;
};

TEST_F(UdisksFacts, ReadsBlockAndDriveProperties) {
  const auto card = facts(8, 17);
  ASSERT_TRUE(card.has_value()) << card.error().message;
  EXPECT_EQ(*card, (VolumeFacts{"/dev/sdb1", "exfat", "GOPRO", false, true, true, false, false, true}));

  const auto image = facts(7, 3);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(*image, (VolumeFacts{"/dev/loop3", "vfat", "IMAGE", false, false, false, true, true, false}));

  const auto system = facts(259, 2);
  ASSERT_TRUE(system.has_value());
  EXPECT_EQ(*system, (VolumeFacts{"/dev/nvme0n1p2", "ext4", "", true, false, false, false, false, false}));
}

TEST_F(UdisksFacts, AnUnknownDeviceIsNotInspected) {
  const auto none = facts(8, 99);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().kind, DiskUtilityError::Kind::kNotInspected);
}

TEST(MakeDiskUtility, PlainCardFoldersGetTheFakeThatTakesThemForCards) {
  testing::ScopedEnv env;
  testing::TempFolder folder;
  std::filesystem::create_directory(folder.path() / "CARD");
  env.set("SORVANE_VOLUMES_ROOT", folder.path().string());
  const auto disks = make_disk_utility();
  const auto card = disks->info(folder.path() / "CARD");
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->volume_name, "CARD");
  EXPECT_TRUE(card->removable_media && card->secure_digital && !card->system_device);
  EXPECT_FALSE(disks->info(folder.path() / "missing").has_value());
  EXPECT_EQ(disks->system_volume_name(), std::nullopt);
}

}  // namespace
}  // namespace sorvane::platform
