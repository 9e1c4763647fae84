/*
 * Builds small card trees in a temporary folder, checks which folders are chosen as scan roots,
 * and then what the counting functions find below them. A DCIM folder settles the choice by
 * itself. Without one, loose media at the top level and maker folders that hold media are taken,
 * and a tree with none of these has no layout. The flag in a root tells whether the search goes
 * into its subfolders.
 */
#include "video/camera_layout.h"

#include <gtest/gtest.h>

#include "../support/temp_folder.h"
#include "card_tree.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;
using testing::make_folder;
using testing::write_file;

class CameraLayout : public ::testing::Test {
 protected:
  // This only names the path. CARD does not exist until a test creates it or writes a file below
  // it.
  fs::path card() const { return folder.path() / "CARD"; }
  sorvane::testing::TempFolder folder;
};

TEST_F(CameraLayout, DcimDecidesAloneEvenWhenEmpty) {
  make_folder(card() / "DCIM");
  write_file(card() / "loose.mp4");
  write_file(card() / "100GOPRO" / "GX010001.MP4");
  const auto layout = camera_media_layout(card());
  ASSERT_TRUE(layout.has_value());
  EXPECT_EQ(layout->roots, (std::vector<MediaScanRoot>{{card() / "DCIM", true}}));
}

TEST_F(CameraLayout, DcimMayBeALinkToAFolder) {
  make_folder(folder.path() / "elsewhere");
  make_folder(card());
  fs::create_directory_symlink(folder.path() / "elsewhere", card() / "DCIM");
  ASSERT_TRUE(camera_media_layout(card()).has_value());
}

TEST_F(CameraLayout, TopLevelThenMakerFoldersWithMediaInNameOrder) {
  write_file(card() / "clip.mp4");
  write_file(card() / "102MEDIA" / "deep" / "IMG_0001.JPG");
  write_file(card() / "100GOPRO" / "GX010001.MP4");
  make_folder(card() / "101GOPRO");                        // no media: left out
  write_file(card() / "103GOPRO" / "GX010001.LRV");        // proxies only: left out
  write_file(card() / "MISC" / "clip.mp4");                // not a maker folder
  const auto layout = camera_media_layout(card());
  ASSERT_TRUE(layout.has_value());
  // The top level is searched without its subfolders: going deeper would reach MISC and count the
  // maker folders a second time.
  EXPECT_EQ(layout->roots, (std::vector<MediaScanRoot>{{card(), false},
                                                       {card() / "100GOPRO", true},
                                                       {card() / "102MEDIA", true}}));
}

TEST_F(CameraLayout, NoneWithoutDcimLooseMediaOrMakerMedia) {
  write_file(card() / "notes.txt");
  write_file(card() / "videos" / "clip.mp4");
  make_folder(card() / "100GOPRO");
  EXPECT_FALSE(camera_media_layout(card()).has_value());
  EXPECT_FALSE(camera_media_layout(folder.path() / "missing").has_value());
}

TEST_F(CameraLayout, StatisticsCountMediaOnlyAndLinksNever) {
  write_file(card() / "DCIM" / "100GOPRO" / "GX010001.MP4", 1000);
  write_file(card() / "DCIM" / "100GOPRO" / "GX010001.LRV", 50);
  write_file(card() / "DCIM" / "100GOPRO" / "GOPR0001.JPG", 200);
  write_file(card() / "DCIM" / "100GOPRO" / "EMPTY.MP4", 0);
  write_file(card() / "MISC" / "outside.mov", 7);
  fs::create_symlink(card() / "DCIM" / "100GOPRO" / "GX010001.MP4", card() / "DCIM" / "link.mp4");
  fs::create_directory_symlink(card() / "MISC", card() / "DCIM" / "misc-link");

  const auto layout = camera_media_layout(card());
  ASSERT_TRUE(layout.has_value());
  // The empty clip counts as a video, so there are two, and 1000 + 200 + 0 gives 1200 bytes.
  // Following link.mp4 would add another 1000.
  EXPECT_EQ(media_kind_stats_in_roots(layout->roots), (MediaStats{2, 1, 1200}));
  // The whole volume also takes in MISC/outside.mov, which adds one video and 7 bytes.
  EXPECT_EQ(full_volume_media_fingerprint(card()), (MediaStats{3, 1, 1207}));
  // Directly in DCIM there are only a folder and two links, so a search without subfolders finds
  // nothing.
  EXPECT_EQ(count_media_in_roots({card() / "DCIM", false}), 0u);
  EXPECT_EQ(count_media_in_roots({card() / "DCIM" / "100GOPRO" / "GX010001.MP4", false}), 1u);
  EXPECT_EQ(media_kind_stats_in_roots({}), MediaStats{});
}

}  // namespace
}  // namespace sorvane::video
