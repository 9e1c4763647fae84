/*
 * Checks volume_info_for_path against a fake disk service. A test registers facts for a mount
 * path, calls the function on that path and compares the returned value, the log line or the error
 * text. Log and error texts are compared word for word, so rewording one means changing it here
 * too. Each test builds its own fake, so no volume or failure carries over to the next.
 */
#include "video/volume_info.h"

#include <gtest/gtest.h>

#include "log_capture.h"
#include "platform/disk_utility_fake.h"

namespace sorvane::video {
namespace {

using platform::DiskUtilityError;
using platform::VolumeFacts;

TEST(VolumeInfoForPath, DerivesTheGuardFactsFromTheDiskService) {
  struct Case {
    const char* what;
    VolumeFacts facts;
    VolumeInfo info;
  };
  // device, file system, label, system, removable media, external, read-only, image, SD
  const Case cases[] = {
      {"SD card in a USB reader", {"/dev/sdb1", "exfat", "GOPRO", false, true, true, false, false, true},
       {"sdb1", false, false, false, true, true, true}},
      {"USB disk: external alone", {"/dev/sdc1", "ext4", "", false, false, true, false, false, false},
       {"sdc1", false, false, false, true, false, false}},
      {"internal disk", {"/dev/nvme0n1p2", "ext4", "root", true, false, false, false, false, false},
       {"nvme0n1p2", true, false, false, false, false, false}},
      {"read-only disk image", {"/dev/loop3", "vfat", "IMG", false, false, false, true, true, false},
       {"loop3", false, true, true, false, false, false}},
  };
  platform::FakeDiskUtility disks;
  for (const Case& c : cases) {
    // Names the row in a failure message, since all rows share the same assertions.
    SCOPED_TRACE(c.what);
    // Every row reuses one path, so the expectations rely on set_volume replacing the facts of the
    // row before.
    disks.set_volume("/media/op/V", c.facts);
    const auto info = volume_info_for_path(disks, "/media/op/V");
    // ASSERT rather than EXPECT: the test must end here on an error, because the next line
    // dereferences the result.
    ASSERT_TRUE(info.has_value()) << info.error();
    EXPECT_EQ(*info, c.info);
  }
}

TEST(VolumeInfoForPath, LogsTheFactsTheGuardsUse) {
  testing::LogCapture log;
  platform::FakeDiskUtility disks;
  disks.set_volume("/media/op/CARD", {"/dev/mmcblk0p1", "exfat", "CARD", false, true, false, false,
                                      false, true});
  ASSERT_TRUE(volume_info_for_path(disks, "/media/op/CARD").has_value());
  // Comparing the whole list also proves that nothing else was logged during the call.
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "info Format guard volume info: device=mmcblk0p1, internal=false, "
                             "removable_or_external=true, secure_digital=true, read_only=false, "
                             "disk_image=false"});
}

TEST(VolumeInfoForPath, Failures) {
  platform::FakeDiskUtility disks;
  EXPECT_EQ(volume_info_for_path(disks, "/media/op/NONE").error(),
            "diskutil could not inspect the selected volume");
  // The path is known this time, but its device is empty, which is a different error from an
  // unknown path.
  disks.set_volume("/media/op/ODD", {"", "exfat", "ODD", false, true, true, false, false, true});
  EXPECT_EQ(volume_info_for_path(disks, "/media/op/ODD").error(),
            "Could not find device identifier for removable drive");
  // The path still has its empty device, so this also shows that a service failure is reported
  // ahead of it.
  disks.fail_with({DiskUtilityError::Kind::kUnreachable, "The name is not activatable"});
  EXPECT_EQ(volume_info_for_path(disks, "/media/op/ODD").error(),
            "Failed to inspect volume: The name is not activatable");
}

}  // namespace
}  // namespace sorvane::video
