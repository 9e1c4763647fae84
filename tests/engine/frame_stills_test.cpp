// Thumbnails and filmstrips read back: which source frame (by its burnt-in
// number) each JPEG shows, its size, its orientation and what is counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "media_fixture.h"
#include "sorvane_engine.h"

namespace sorvane::engine::test {
namespace {
namespace fs = std::filesystem;

// libav's own error lines may come first; the engine's line is its own.
bool has_line_starting(const std::string& printed, const std::string& prefix) {
  return printed.rfind(prefix, 0) == 0 || printed.find("\n" + prefix) != std::string::npos;
}

int frame_shown(const std::string& jpeg, const std::string& turn = "") {
  const auto marks = read_marks(jpeg, turn);
  EXPECT_EQ(marks.size(), 1u);
  return marks.empty() ? -1 : marks[0].frame;
}

struct ThumbnailTime {
  double seconds;
  int frame;  // -1: no frame within 0.5 s
};

class ThumbnailTimes : public ::testing::TestWithParam<ThumbnailTime> {};

TEST_P(ThumbnailTimes, ShowTheNearestFrameWithinHalfASecond) {
  // 3 s at 25 fps: frames 0..74, the last at 2.96 s.
  const std::string video = clip({.seconds = 3.0, .fps = 25});
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  const std::string out = scratch_folder("thumbnail_" + name) + "/thumb.jpg";
  ::testing::internal::CaptureStdout();
  const int code = native_generate_thumbnail(video.c_str(), out.c_str(), GetParam().seconds, 320);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  if (GetParam().frame < 0) {
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(has_line_starting(printed, "Thumbnail generation error: ")) << printed;
    EXPECT_FALSE(fs::exists(out));
    return;
  }
  ASSERT_EQ(code, 0) << printed;
  EXPECT_EQ(frame_shown(out), GetParam().frame);
}

INSTANTIATE_TEST_SUITE_P(Times, ThumbnailTimes,
                         ::testing::Values(ThumbnailTime{0.0, 0}, ThumbnailTime{1.0, 25},
                                           ThumbnailTime{1.03, 26}, ThumbnailTime{2.49, 62},
                                           ThumbnailTime{0.39, 10}, ThumbnailTime{3.4, 74},
                                           ThumbnailTime{-0.3, 0}, ThumbnailTime{3.6, -1}),
                         [](const auto& info) {
                           const int hundredths = static_cast<int>(std::lround(info.param.seconds * 100));
                           return (hundredths < 0 ? "minus_" : "at_") + std::to_string(std::abs(hundredths));
                         });

TEST(Thumbnail, FramesJustBeforeAReorderedKeyframeStayInReach) {
  // B frames: a keyframe's picture shows after frames decoded before it.
  const std::string video = clip({.seconds = 2.0, .fps = 25, .preset = "medium"});
  const std::string folder = scratch_folder("thumbnail_reordered");
  for (const int frame : {11, 12, 23, 24, 35}) {
    const std::string out = folder + "/frame" + std::to_string(frame) + ".jpg";
    ASSERT_EQ(native_generate_thumbnail(video.c_str(), out.c_str(), frame / 25.0, 320), 0);
    EXPECT_EQ(frame_shown(out), frame);
  }
}

TEST(Thumbnail, FitsTheBoxUprightAndNeverEnlarges) {
  struct Case {
    int rotation, max_size, width, height;
    const char* undo;
  };
  for (const Case c : {Case{0, 160, 160, 120, ""}, Case{0, 1000, 320, 240, ""},
                       Case{90, 160, 120, 160, "transpose=clock,"},
                       Case{270, 320, 240, 320, "transpose=cclock,"}}) {
    const std::string video = clip({.seconds = 2.0, .rotation = c.rotation});
    const std::string out = scratch_folder("thumbnail_box_" + std::to_string(c.rotation) + "_" +
                                           std::to_string(c.max_size)) + "/thumb.jpg";
    ASSERT_EQ(native_generate_thumbnail(video.c_str(), out.c_str(), 1.0, c.max_size), 0);
    const Probe image = probe(out);
    ASSERT_TRUE(image.video);
    EXPECT_EQ(image.video->codec, "mjpeg");
    EXPECT_EQ(image.video->width, c.width) << c.rotation << " " << c.max_size;
    EXPECT_EQ(image.video->height, c.height) << c.rotation << " " << c.max_size;
    // Turned back, the marks of frame 25 read as in the stored picture.
    if (c.max_size >= 240) {
      EXPECT_EQ(frame_shown(out, c.undo), 25) << c.rotation;
    }
  }
}

TEST(Thumbnail, ReplacesAnOldFileAndLeavesNoTemporary) {
  const std::string folder = scratch_folder("thumbnail_replace");
  const std::string out = folder + "/thumb.jpg";
  std::ofstream(out) << "old";
  ASSERT_EQ(native_generate_thumbnail(clip({.seconds = 2.0}).c_str(), out.c_str(), 1.0, 320), 0);
  EXPECT_EQ(frame_shown(out), 25);
  EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"thumb.jpg"});
}

TEST(Thumbnail, FailuresAnswerMinusOneAndSayWhy) {
  const std::string video = clip({.seconds = 2.0});
  const std::string folder = scratch_folder("thumbnail_failures");
  std::ofstream(folder + "/broken.mp4") << "not a video";
  struct Case {
    std::string video, out;
  };
  for (const Case& c : {Case{video, folder + "/missing/thumb.jpg"},
                        Case{folder + "/broken.mp4", folder + "/a.jpg"},
                        Case{clip({.seconds = 1.0, .video = false}), folder + "/b.jpg"}}) {
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(native_generate_thumbnail(c.video.c_str(), c.out.c_str(), 0.5, 320), -1) << c.video;
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(has_line_starting(printed, "Thumbnail generation error: ")) << printed;
  }
  EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"broken.mp4"});
}

TEST(Filmstrip, SpreadsFramesEvenlyAndNamesThemByPosition) {
  struct Case {
    double seconds;
    int count;
    int frame_step;  // source frames between strip frames (25 fps)
  };
  // 10 s, 4 frames: 2, 4, 6 and 8 s, a keyframe between each. 2 s, 9
  // frames: every 0.2 s, several within one keyframe interval.
  for (const Case c : {Case{10.0, 4, 50}, Case{2.0, 9, 5}}) {
    const std::string video = clip({.seconds = c.seconds, .fps = 25});
    const std::string folder =
        scratch_folder("filmstrip_even_" + std::to_string(c.count)) + "/new/strip";
    ASSERT_EQ(native_generate_filmstrip(video.c_str(), folder.c_str(), c.count, 160), c.count);
    EXPECT_EQ(folder_entries(folder).size(), static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame_%04d.jpg", i);
      EXPECT_EQ(probe(folder + name).video->width, 160);
      EXPECT_EQ(frame_shown(folder + name), c.frame_step * (i + 1)) << name;
    }
  }
}

TEST(Filmstrip, SkipsATimeWithoutAFrameAndDoesNotCountIt) {
  // Pictures for 3 s, sound for 4 s: of 0.8, 1.6, 2.4 and 3.2 s, the last
  // has no frame within 0.1 s.
  const std::string video = generated(
      "picture3s_sound4s.mp4",
      "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25:duration=3 "
      "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=4 -c:v libx264 -preset ultrafast "
      "-c:a aac \"$OUT\"");
  const std::string folder = scratch_folder("filmstrip_gap");
  EXPECT_EQ(native_generate_filmstrip(video.c_str(), folder.c_str(), 4, 160), 3);
  for (const char* name : {"frame_0000.jpg", "frame_0001.jpg", "frame_0002.jpg"})
    EXPECT_TRUE(fs::exists(folder + "/" + name)) << name;
  EXPECT_FALSE(fs::exists(folder + "/frame_0003.jpg"));
}

TEST(Filmstrip, EdgeCounts) {
  const std::string folder = scratch_folder("filmstrip_edges");
  std::ofstream(folder + "/broken.mp4") << "not a video";
  // Nothing asked: the folder is made and nothing written.
  EXPECT_EQ(native_generate_filmstrip(clip({.seconds = 2.0}).c_str(), (folder + "/zero").c_str(), 0, 160), 0);
  EXPECT_TRUE(fs::is_directory(folder + "/zero"));
  EXPECT_TRUE(folder_entries(folder + "/zero").empty());
  // No positive duration: -1 before any folder is made.
  EXPECT_EQ(native_generate_filmstrip((folder + "/broken.mp4").c_str(), (folder + "/none").c_str(), 3, 160), -1);
  EXPECT_FALSE(fs::exists(folder + "/none"));
  // Sound only: a duration, no frames.
  EXPECT_EQ(native_generate_filmstrip(clip({.seconds = 1.0, .video = false}).c_str(),
                                      (folder + "/sound").c_str(), 3, 160), 0);
}

TEST(Filmstrip, ReplacesFramesOfAnEarlierStrip) {
  const std::string folder = scratch_folder("filmstrip_replace");
  std::ofstream(folder + "/frame_0000.jpg") << "old";
  ASSERT_EQ(native_generate_filmstrip(clip({.seconds = 2.0}).c_str(), folder.c_str(), 1, 320), 1);
  EXPECT_EQ(frame_shown(folder + "/frame_0000.jpg"), 25);
}

}  // namespace
}  // namespace sorvane::engine::test
