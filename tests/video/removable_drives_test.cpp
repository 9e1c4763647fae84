/*
 * Checks how volumes become an ordered list of drives with media counts, and how overlapping calls
 * share one run of the same work. The drive tests build card folders on disk and go from listing
 * given volumes to detection, which finds them under SORVANE_VOLUMES_ROOT. The shared-run tests
 * touch no files: promises and a counter of joined callers force two threads into a fixed order.
 */
#include "video/removable_drives.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "../support/scoped_env.h"
#include "../support/temp_folder.h"
#include "card_tree.h"
#include "common/json_writer.h"
#include "platform/disk_utility_fake.h"
#include "video/shared_run.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;
using testing::make_folder;
using testing::write_file;

class RemovableDrives : public ::testing::Test {
 protected:
  fs::path volume(const std::string& name) const { return folder.path() / name; }

  static std::vector<std::string> names(const std::vector<RemovableDrive>& drives) {
    std::vector<std::string> names;
    for (const RemovableDrive& drive : drives) names.push_back(drive.name);
    return names;
  }

  sorvane::testing::TempFolder folder;
};

// Every camera card comes before USB, and among the cards the video counts 12, 3, 1 and 0 set the
// order. A DCIM folder alone makes EMPTY a card, and a clip at the top level makes LOOSE one. USB
// has a clip only in a folder named videos, so it is no card and its counts stay zero.
TEST_F(RemovableDrives, CameraCardsFirstThenByVideoCount) {
  write_file(volume("USB/videos/a.mp4"));
  write_file(volume("USB/b.txt"));
  for (int i = 0; i < 3; ++i) write_file(volume("CARD3/DCIM/100GOPRO/GX0" + std::to_string(i) + ".MP4"));
  for (int i = 0; i < 12; ++i) write_file(volume("CARD12/100GOPRO/GX" + std::to_string(10 + i) + ".MP4"), 10);
  write_file(volume("CARD12/100GOPRO/GOPR0001.JPG"), 4);
  write_file(volume("CARD12/MISC/outside.mp4"));  // not in the layout: not counted
  make_folder(volume("EMPTY/DCIM"));
  write_file(volume("LOOSE/clip.mov"), 3);

  // Passed in a different order from the one expected, so the result has to come from sorting.
  const std::vector<fs::path> volumes = {volume("USB"), volume("EMPTY"), volume("CARD3"),
                                         volume("LOOSE"), volume("CARD12")};
  const auto drives = list_removable_drives(volumes, std::nullopt);
  EXPECT_EQ(names(drives), (std::vector<std::string>{"CARD12", "CARD3", "LOOSE", "EMPTY", "USB"}));
  // Twelve videos of 10 bytes and one photo of 4 make 124 bytes; the clip under MISC adds to
  // neither count nor size.
  EXPECT_EQ(drives[0], (RemovableDrive{volume("CARD12").string(), "CARD12", true, 12, 1, 124}));
  EXPECT_EQ(drives[2], (RemovableDrive{volume("LOOSE").string(), "LOOSE", true, 1, 0, 3}));
  EXPECT_EQ(drives[3], (RemovableDrive{volume("EMPTY").string(), "EMPTY", true, 0, 0, 0}));
  EXPECT_EQ(drives[4], (RemovableDrive{volume("USB").string(), "USB", false, 0, 0, 0}));
  EXPECT_EQ(common::to_json_text(drives[3]),
            R"({"path":")" + volume("EMPTY").string() +
                R"(","name":"EMPTY","is_camera_card":true,"video_count":0,"photo_count":0,"media_bytes":0})");
}

// The name is compared with case: "Debian" hides the volume, "debian" does not. The path "/" has
// no last component to use as a name, so the fallback name appears.
TEST_F(RemovableDrives, TheSystemVolumeIsNeverListed) {
  make_folder(volume("Debian"));
  EXPECT_TRUE(list_removable_drives({volume("Debian")}, "Debian").empty());
  EXPECT_EQ(names(list_removable_drives({volume("Debian")}, "debian")),
            std::vector<std::string>{"Debian"});
  EXPECT_EQ(list_removable_drives({"/"}, std::nullopt).at(0).name, "Unknown Drive");
}

TEST_F(RemovableDrives, DetectionWalksTheFolderOfPlainCardFolders) {
  sorvane::testing::ScopedEnv env;
  env.set("SORVANE_VOLUMES_ROOT", folder.path().string());
  write_file(volume("GOPRO/DCIM/100GOPRO/GX010001.MP4"), 5);
  make_folder(volume("Root FS"));
  platform::FakeDiskUtility disks;
  disks.set_system_volume_name("Root FS");
  const auto drives = detect_removable_drives_blocking(disks);
  ASSERT_EQ(drives.size(), 1u);
  EXPECT_EQ(drives[0], (RemovableDrive{volume("GOPRO").string(), "GOPRO", true, 1, 0, 5}));

  // The command, as `sorvane invoke detect_removable_drives` runs it.
  const auto listed = detect_removable_drives();
  ASSERT_TRUE(listed.has_value()) << listed.error();
  EXPECT_EQ(names(*listed), (std::vector<std::string>{"GOPRO", "Root FS"}));

  env.set("SORVANE_VOLUMES_ROOT", (folder.path() / "missing").string());
  // A missing volumes folder means no drives, not an error.
  EXPECT_TRUE(detect_removable_drives_blocking(disks).empty());
}

TEST(SharedRun, APollDuringARunWaitsForItInsteadOfWalkingAgain) {
  SharedRun<int> shared;
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  int walks = 0;
  auto first = std::async(std::launch::async, [&] {
    return shared.run([&] {
      ++walks;
      // Signalled from inside the walk, so the second caller starts only once the first run is
      // certainly under way.
      started.set_value();
      released.wait();
      return 7;
    });
  });
  started.get_future().wait();
  auto second = std::async(std::launch::async, [&] {
    return shared.run([&] {
      ++walks;
      return 8;
    });
  });
  while (shared.joined_count() == 0) std::this_thread::yield();
  // Released only after the second caller has joined. Released earlier, the first run could end
  // before that, and the second would walk for itself and return 8.
  release.set_value();
  EXPECT_EQ(first.get(), 7);
  EXPECT_EQ(second.get(), 7);
  // A plain int is enough: both results have been collected by now, so no walk is still counting.
  EXPECT_EQ(walks, 1);
  // Once the run is over, the next call walks again.
  EXPECT_EQ(shared.run([] { return 9; }), 9);
}

TEST(SharedRun, AFailedRunFailsEveryCallerOfIt) {
  SharedRun<int> shared;
  // The lambda needs its return type spelled out because it only throws. The exception reaches the
  // caller, and the failure is not kept: the next call runs its own function.
  EXPECT_THROW(shared.run([]() -> int { throw std::runtime_error("walk failed"); }),
               std::runtime_error);
  EXPECT_EQ(shared.run([] { return 1; }), 1);
}

}  // namespace
}  // namespace sorvane::video
