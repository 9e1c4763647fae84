#include "video/scan_commands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../support/temp_folder.h"
#include "card_tree.h"
#include "engine/fake/fake_engine_control.h"
#include "log_capture.h"
#include "permission_bits_hold.h"
#include "recording_app_handle.h"
#include "video/media_scan.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;
namespace fake = sorvane::engine::fake;
using testing::make_folder;
using testing::write_file;

std::string metadata_json(double duration) {
  return R"({"duration": )" + std::to_string(duration) +
         R"(, "has_video": true, "width": 1920, "height": 1080, "fps": 30})";
}

class MediaScan : public ::testing::Test {
 protected:
  // The test folder is what the operator picked: the scans read nothing else.
  void SetUp() override {
    fake::reset();
    app.pick(folder.path());
  }
  void TearDown() override { fake::reset(); }

  // Answers for the engine's metadata calls, in the order the videos sort.
  void engine_reads(std::vector<std::optional<double>> durations) {
    std::vector<fake::Answer> answers;
    for (const auto& duration : durations) {
      answers.push_back(duration ? fake::Answer::with_text(metadata_json(*duration))
                                 : fake::Answer::null_text());
    }
    fake::script(fake::Entry::get_video_metadata_json, std::move(answers));
  }

  std::string at(const std::string& relative) const { return (folder.path() / relative).string(); }

  template <typename Files>
  static std::vector<std::string> names(const Files& files) {
    std::vector<std::string> names;
    for (const auto& file : files) names.push_back(file.filename);
    return names;
  }

  sorvane::testing::TempFolder folder;
  testing::RecordingAppHandle app;
  testing::LogCapture log;
};

TEST_F(MediaScan, FastCardScanSortsGrantsAndLogs) {
  write_file(folder.path() / "CARD/DCIM/101GOPRO/GX020001.MP4", 2'500'000);
  write_file(folder.path() / "CARD/DCIM/100GOPRO/GX010001.MP4", 0);
  write_file(folder.path() / "CARD/DCIM/100GOPRO/GX010001.LRV");
  write_file(folder.path() / "CARD/DCIM/100GOPRO/late.jpg", 5, 1'717'250'000);
  write_file(folder.path() / "CARD/DCIM/101GOPRO/early.JPG", 5, 1'717'240'000);
  fs::create_symlink(folder.path() / "CARD/DCIM/100GOPRO/GX010001.MP4",
                     folder.path() / "CARD/DCIM/link.mp4");

  const auto result = scan_sd_card_for_media(app, at("CARD"));
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(names(result->videos), (std::vector<std::string>{"GX010001.MP4", "GX020001.MP4"}));
  EXPECT_EQ(names(result->photos), (std::vector<std::string>{"early.JPG", "late.jpg"}));
  EXPECT_EQ(result->videos[0].size_bytes, 0u);
  EXPECT_EQ(result->videos[0].path, at("CARD/DCIM/100GOPRO/GX010001.MP4"));
  EXPECT_FALSE(result->videos[1].duration.has_value());
  EXPECT_EQ(result->photos[0].created_at, "2024-06-01T11:06:40");
  EXPECT_TRUE(fake::calls(fake::Entry::get_video_metadata_json).empty());

  EXPECT_EQ(app.granted(),
            (std::vector<std::string>{at("CARD/DCIM/100GOPRO/GX010001.MP4"),
                                      at("CARD/DCIM/101GOPRO/GX020001.MP4"),
                                      at("CARD/DCIM/101GOPRO/early.JPG"),
                                      at("CARD/DCIM/100GOPRO/late.jpg")}));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "info 📂 Import scan (fast): 2 videos, 2 photos from CARD",
                             "info   📹 GX010001.MP4 (0.0 MB, 0s)",
                             "info   📹 GX020001.MP4 (2.5 MB, 0s)"}));
}

TEST_F(MediaScan, FullScanLeavesOutWhatTheEngineCannotReadAndFastScanKeepsIt) {
  write_file(folder.path() / "import/a.mp4");
  write_file(folder.path() / "import/broken.mp4");
  write_file(folder.path() / "import/sub/c.mov");
  write_file(folder.path() / "import/photo.png");
  engine_reads({12.5, std::nullopt, 3.0});

  const auto full = scan_directory_for_media(app, at("import"));
  ASSERT_TRUE(full.has_value()) << full.error();
  EXPECT_EQ(names(full->videos), (std::vector<std::string>{"a.mp4", "c.mov"}));
  EXPECT_EQ(full->videos[0].duration, 12.5);
  EXPECT_EQ(full->videos[1].duration, 3.0);
  EXPECT_EQ(names(full->photos), std::vector<std::string>{"photo.png"});
  const auto calls = fake::calls(fake::Entry::get_video_metadata_json);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].text(0), at("import/broken.mp4"));

  const auto fast = scan_directory_for_media_fast(app, at("import"));
  ASSERT_TRUE(fast.has_value());
  EXPECT_EQ(names(fast->videos), (std::vector<std::string>{"a.mp4", "broken.mp4", "c.mov"}));
  EXPECT_EQ(log.lines().at(0), "info 📂 Import scan (full): 2 videos, 1 photos from import");
  EXPECT_EQ(log.lines().at(1), "info   📹 a.mp4 (0.0 MB, 12.5s)");
}

TEST_F(MediaScan, SdCardVideoScanAsksTheEngineDropsPhotosAndGrantsNothing) {
  write_file(folder.path() / "CARD/100GOPRO/GX010001.MP4");
  write_file(folder.path() / "CARD/100GOPRO/GOPR0001.JPG");
  engine_reads({61.0});
  const auto videos = scan_sd_card_for_videos(app, at("CARD"));
  ASSERT_TRUE(videos.has_value()) << videos.error();
  ASSERT_EQ(videos->size(), 1u);
  EXPECT_EQ((*videos)[0].duration, 61.0);
  EXPECT_TRUE(app.granted().empty());
  EXPECT_EQ(log.lines().at(0), "info 📂 Import scan (full): 1 videos, 1 photos from " + at("CARD"));
}

TEST_F(MediaScan, ScanLabelsAndSingleFileRoots) {
  write_file(folder.path() / "in/clip.mp4");
  ASSERT_TRUE(scan_directory_for_media_fast(app, at("in") + "/").has_value());
  ASSERT_TRUE(scan_directory_for_media_fast(app, at("in/clip.mp4")).has_value());
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "info 📂 Import scan (fast): 1 videos, 0 photos from ");
  EXPECT_EQ(lines[2], "info 📂 Import scan (fast): 1 videos, 0 photos from clip.mp4");
}

TEST_F(MediaScan, ErrorsNameThePathAsSent) {
  write_file(folder.path() / "USB/notes.txt");
  const std::string no_card = at("USB") + "/";
  EXPECT_EQ(scan_sd_card_for_media(app, no_card).error(), "No camera media found on drive: " + no_card);
  EXPECT_EQ(scan_sd_card_for_videos(app, no_card).error(), "No camera media found on drive: " + no_card);
  const std::string missing = at("nothing/here");
  for (const auto& scan : {&scan_directory_for_media, &scan_directory_for_media_fast}) {
    EXPECT_EQ(scan(app, missing).error(), "Directory does not exist: " + missing);
  }
  EXPECT_EQ(scan_directory_for_videos(app, missing).error(), "Directory does not exist: " + missing);
}

// A listing for the page goes on without a folder it cannot read, and says
// so in the log (the card's copy and format refuse over it).
TEST_F(MediaScan, AFolderThatCannotBeReadIsLoggedAndTheRestListed) {
  write_file(folder.path() / "CARD/DCIM/100GOPRO/GX010001.MP4", 10);
  const fs::path locked = make_folder(folder.path() / "CARD/DCIM/101GOPRO");
  write_file(locked / "GX020001.MP4", 10);
  fs::permissions(locked, fs::perms::owner_write | fs::perms::owner_exec);
  ScanResult scan;
  {
    const testing::PermissionBitsHold held;
    scan = scan_media_roots({MediaScanRoot{folder.path() / "CARD/DCIM", true}}, ScanDepth::kFast, nullptr, "CARD");
  }
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(names(scan.videos), std::vector<std::string>{"GX010001.MP4"});
  const std::vector<std::string> lines = log.lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "warning Import scan of CARD could not read " + locked.string() + " (Permission denied)"),
            lines.end());
}

TEST_F(MediaScan, EmptyDcimScansToEmptyLists) {
  make_folder(folder.path() / "CARD/DCIM");
  const auto result = scan_sd_card_for_media(app, at("CARD"));
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->videos.empty());
  EXPECT_TRUE(result->photos.empty());
}

TEST_F(MediaScan, VideoOnlyScanHasItsOwnNameRules) {
  write_file(folder.path() / "dir/b.MOV");
  write_file(folder.path() / "dir/CLIP_PREVIEW.MP4");  // case-sensitive suffix test: listed
  write_file(folder.path() / "dir/clip_preview.mp4");
  write_file(folder.path() / "dir/._a.mp4");
  write_file(folder.path() / "dir/photo.jpg");
  write_file(folder.path() / "dir/sub/deep.mp4");      // one level only
  write_file(folder.path() / "elsewhere/a.mp4");
  fs::create_symlink(folder.path() / "elsewhere/a.mp4", folder.path() / "dir/a.mp4");
  engine_reads({1.0, 2.0, 3.0});

  app.refuse("b.MOV");
  const auto videos = scan_directory_for_videos(app, at("dir"));
  ASSERT_TRUE(videos.has_value()) << videos.error();
  EXPECT_EQ(names(*videos), (std::vector<std::string>{"CLIP_PREVIEW.MP4", "a.mp4", "b.MOV"}));
  EXPECT_EQ(app.granted(), (std::vector<std::string>{at("dir/CLIP_PREVIEW.MP4"), at("dir/a.mp4")}));
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "warning Failed to allow asset protocol access for " + at("dir/b.MOV") +
                             " (video-only scan): refused by scope"});
}

}  // namespace
}  // namespace sorvane::video
