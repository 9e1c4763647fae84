/*
 * Checks what is read out of a UDisks2 object listing: the facts about a volume, the steps to
 * unmount a disk, and the one device that may be erased. The listings are written as GVariant text
 * and parsed in the test, so these cases need no system bus or real disk. A volume is looked up by
 * its device number, which the listing stores as one integer and the tests build with makedev; for
 * these small numbers it is major * 256 + minor, so 8:17 is 2065. The last test goes through
 * make_disk_utility instead, with plain folders standing for cards.
 */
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
  // The parser returns a floating reference; sinking it gives the holder a reference of its own to
  // release. The text is treated as a format string, so a percent sign in it would ask for an
  // argument, and a syntax error aborts the test program.
  UdisksFacts() : objects_(g_variant_ref_sink(g_variant_new_parsed(kObjects))) {}
  DiskResult<VolumeFacts> facts(unsigned major, unsigned minor) {
    return volume_facts_from_objects(objects_.get(), makedev(major, minor));
  }
  GVariantRef objects_;
};

TEST_F(UdisksFacts, ReadsBlockAndDriveProperties) {
  const auto card = facts(8, 17);
  ASSERT_TRUE(card.has_value()) << card.error().message;
  // The label, file system and system hint come from the block object, while the removable and
  // card flags need the drive object that its 'Drive' path leads to. The media name 'flash_sdxc'
  // is what marks this one as an SD card.
  EXPECT_EQ(*card, (VolumeFacts{"/dev/sdb1", "exfat", "GOPRO", false, true, true, false, false, true}));

  const auto image = facts(7, 3);
  ASSERT_TRUE(image.has_value());
  // The drive path '/' means that there is no drive, so the removable and card flags stay false.
  // The two flags set here belong to the read-only, loop-mounted image.
  EXPECT_EQ(*image, (VolumeFacts{"/dev/loop3", "vfat", "IMAGE", false, false, false, true, true, false}));

  // 66306 is 259 * 256 + 2. The drive this block names is not in the listing, and that is not an
  // error: the block's own facts are still returned, with the drive's flags false.
  const auto system = facts(259, 2);
  ASSERT_TRUE(system.has_value());
  EXPECT_EQ(*system, (VolumeFacts{"/dev/nvme0n1p2", "ext4", "", true, false, false, false, false, false}));
}

TEST_F(UdisksFacts, AnUnknownDeviceIsNotInspected) {
  const auto none = facts(8, 99);
  ASSERT_FALSE(none.has_value());
  // The kind matters as well as the failure: a device that is not listed is reported as not
  // inspected, which is different from the kFailed of a refused erase.
  EXPECT_EQ(none.error().kind, DiskUtilityError::Kind::kNotInspected);
}

// A USB reader whose card has two mounted partitions and one that is not, an
// SD slot that can neither power off nor eject, and a mounted loop device.
constexpr const char* kMountedObjects = R"(@a{oa{sa{sv}}} {
  objectpath '/org/freedesktop/UDisks2/block_devices/sdb1': {
    'org.freedesktop.UDisks2.Block': {'DeviceNumber': <uint64 2065>, 'Device': <b'/dev/sdb1'>,
      'Drive': <objectpath '/org/freedesktop/UDisks2/drives/Reader'>},
    'org.freedesktop.UDisks2.Filesystem': {'MountPoints': <[b'/media/op/CARD']>}},
  objectpath '/org/freedesktop/UDisks2/block_devices/sdb2': {
    'org.freedesktop.UDisks2.Block': {'DeviceNumber': <uint64 2066>, 'Device': <b'/dev/sdb2'>,
      'Drive': <objectpath '/org/freedesktop/UDisks2/drives/Reader'>},
    'org.freedesktop.UDisks2.Filesystem': {'MountPoints': <[b'/media/op/EXTRA']>}},
  objectpath '/org/freedesktop/UDisks2/block_devices/sdb3': {
    'org.freedesktop.UDisks2.Block': {'DeviceNumber': <uint64 2067>, 'Device': <b'/dev/sdb3'>,
      'Drive': <objectpath '/org/freedesktop/UDisks2/drives/Reader'>},
    'org.freedesktop.UDisks2.Filesystem': {'MountPoints': <@aay []>}},
  objectpath '/org/freedesktop/UDisks2/drives/Reader': {
    'org.freedesktop.UDisks2.Drive': {'CanPowerOff': <true>, 'Ejectable': <true>}},
  objectpath '/org/freedesktop/UDisks2/block_devices/mmcblk0p1': {
    'org.freedesktop.UDisks2.Block': {'DeviceNumber': <uint64 45825>, 'Device': <b'/dev/mmcblk0p1'>,
      'Drive': <objectpath '/org/freedesktop/UDisks2/drives/Slot'>},
    'org.freedesktop.UDisks2.Filesystem': {'MountPoints': <[b'/media/op/SD']>}},
  objectpath '/org/freedesktop/UDisks2/drives/Slot': {
    'org.freedesktop.UDisks2.Drive': {'CanPowerOff': <false>, 'Ejectable': <false>}},
  objectpath '/org/freedesktop/UDisks2/block_devices/loop3': {
    'org.freedesktop.UDisks2.Block': {'DeviceNumber': <uint64 1795>, 'Device': <b'/dev/loop3'>,
      'Drive': <objectpath '/'>},
    'org.freedesktop.UDisks2.Filesystem': {'MountPoints': <[b'/media/op/IMG']>}}
})";

TEST(UdisksActions, UnmountPlansCoverTheWholeDisk) {
  const GVariantRef objects(g_variant_ref_sink(g_variant_new_parsed(kMountedObjects)));
  const std::string blocks = "/org/freedesktop/UDisks2/block_devices/";
  // Asking for one partition plans for its whole drive: sdb2 shares the Reader drive and is
  // included, while sdb3 is left out because its mount point list is empty. The drive can both
  // power off and eject, yet only the second field names it and the third stays empty.
  const auto reader = unmount_plan_from_objects(objects.get(), makedev(8, 17), "/media/op/CARD");
  ASSERT_TRUE(reader.has_value()) << reader.error().message;
  EXPECT_EQ(*reader, (UnmountPlan{{blocks + "sdb1", blocks + "sdb2"}, "/org/freedesktop/UDisks2/drives/Reader", ""}));

  // 179 * 256 + 1 is the 45825 of the listing. The slot can neither power off nor eject, so the
  // plan ends after the unmount and both drive fields are empty.
  const auto slot = unmount_plan_from_objects(objects.get(), makedev(179, 1), "/media/op/SD");
  ASSERT_TRUE(slot.has_value());
  EXPECT_EQ(*slot, (UnmountPlan{{blocks + "mmcblk0p1"}, "", ""}));

  // A loop device has '/' for its drive, so there are no sibling partitions to collect and no
  // drive to act on; the plan holds just its own block.
  const auto loop = unmount_plan_from_objects(objects.get(), makedev(7, 3), "/media/op/IMG");
  ASSERT_TRUE(loop.has_value());
  EXPECT_EQ(*loop, (UnmountPlan{{blocks + "loop3"}, "", ""}));

  const auto gone = unmount_plan_from_objects(objects.get(), makedev(8, 99), "/media/op/GONE");
  ASSERT_FALSE(gone.has_value());
  // The lookup goes by device number, and 8:99 is not listed. The mount path appears in the
  // message so that the user sees a name they know.
  EXPECT_EQ(gone.error().message, "Could not find disk /media/op/GONE");
  // The opposite lookup, from device name to number: /dev/sdb2 is listed as 2066, which is 8 * 256
  // + 18.
  EXPECT_EQ(device_number_of(objects.get(), "/dev/sdb2").value(), makedev(8, 18));
}

TEST(UdisksActions, EraseOnlyTheDeviceStillBehindTheMount) {
  const GVariantRef objects(g_variant_ref_sink(g_variant_new_parsed(kMountedObjects)));
  // Both the name and the number must belong to the same listed block. The name comes from an
  // earlier inspection and may since have been given to another card, so it is not enough by
  // itself.
  const auto card = erase_target_from_objects(objects.get(), "/dev/sdb1", makedev(8, 17));
  ASSERT_TRUE(card.has_value()) << card.error().message;
  EXPECT_EQ(*card, (EraseTarget{"/org/freedesktop/UDisks2/block_devices/sdb1", true}));
  // A partition that is not mounted can still be erased. The flag only records that there is
  // nothing to unmount first.
  const auto unmounted = erase_target_from_objects(objects.get(), "/dev/sdb3", makedev(8, 19));
  ASSERT_TRUE(unmounted.has_value());
  EXPECT_FALSE(unmounted->mounted);

  // Another card now answers to the inspected name: never erased.
  const auto swapped = erase_target_from_objects(objects.get(), "/dev/sdb1", makedev(8, 33));
  // The listing still has /dev/sdb1, but as 8:17, while the mount is now on 8:33. The mismatch
  // ends in a failure and no target is returned.
  ASSERT_FALSE(swapped.has_value());
  EXPECT_EQ(swapped.error().kind, DiskUtilityError::Kind::kFailed);
  // The reverse case: 8:17 is listed, but under the name sdb1 and not sdz1, so a matching number
  // alone is refused too.
  EXPECT_FALSE(erase_target_from_objects(objects.get(), "/dev/sdz1", makedev(8, 17)).has_value());
}

TEST(MakeDiskUtility, PlainCardFoldersGetTheFakeThatTakesThemForCards) {
  testing::ScopedEnv env;
  testing::TempFolder folder;
  std::filesystem::create_directory(folder.path() / "CARD");
  // Set before make_disk_utility is called, so that the factory sees the folder when it chooses
  // which implementation to return.
  env.set("SORVANE_VOLUMES_ROOT", folder.path().string());
  const auto disks = make_disk_utility();
  const auto card = disks->info(folder.path() / "CARD");
  ASSERT_TRUE(card.has_value());
  EXPECT_EQ(card->volume_name, "CARD");
  // A plain folder has no device behind it to ask, so these flags are the fake's own answer: the
  // folder counts as a removable SD card and not as a system disk.
  EXPECT_TRUE(card->removable_media && card->secure_digital && !card->system_device);
  // The folder has to exist; a name with nothing behind it under the same root is an error and not
  // an empty card.
  EXPECT_FALSE(disks->info(folder.path() / "missing").has_value());
  EXPECT_EQ(disks->system_volume_name(), std::nullopt);
}

}  // namespace
}  // namespace sorvane::platform
