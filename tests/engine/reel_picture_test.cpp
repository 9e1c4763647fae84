// The 9:16 reels' pictures: frame size and codec, which column of a wide
// picture each crop centre keeps, display rotation, and clip order with
// trims.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "reel_fixture.h"

namespace sorvane::engine::test {
namespace {

constexpr double kFps = 30;

TEST(ReelPicture, SingleReelIs1080By1920H264OfTheRangeAsked) {
  const std::string output = reel_test_folder() + "/reel.mp4";
  const std::string source = ramp_clip(2.0);
  ASSERT_EQ(native_render_vertical_reel(source.c_str(), 0.5, 0.5, nullptr, 0, output.c_str(), nullptr), 0);
  const Probe p = probe(output);
  ASSERT_TRUE(p.video);
  EXPECT_EQ(p.video->codec, "h264");
  EXPECT_EQ(p.video->width, kReelWidth);
  EXPECT_EQ(p.video->height, kReelHeight);
  EXPECT_NEAR(p.video->duration, 0.5, 0.02);
  EXPECT_EQ(read_gray_frames(output).size(), 15u) << "30 frames per second";
  EXPECT_FALSE(p.audio) << "a silent clip without music has nothing to play";
}

// The ramp source is 640 x 360: its 9:16 crop is 202.5 wide, and the level
// of any output column tells which source column it came from.
struct CropCase {
  const char* name;
  double centre;
  double crop_x;  // where the crop should start, in source pixels
};

void expect_crop_at(const std::vector<uint8_t>& output_frame, const std::vector<uint8_t>& source_frame,
                    const CropCase& c) {
  constexpr double kCropWidth = 202.5;
  for (const int column : {16, 160, 304}) {  // of 320
    const double source_x = c.crop_x + (column + 0.5) / 320 * kCropWidth;
    const int source_column = static_cast<int>(source_x / 2);  // 640 read as 320
    EXPECT_NEAR(column_level(output_frame, column), column_level(source_frame, source_column), 4.0)
        << c.name << ", output column " << column << " should show source x " << source_x;
  }
}

TEST(ReelPicture, EachClipKeepsTheColumnAroundItsCropCentre) {
  const std::string source = ramp_clip(1.0);
  const CropCase cases[] = {
      {"centre 0.25", 0.25, 58.75},
      {"centre 0.05 held at the left edge", 0.05, 0},
      {"centre 0.95 held at the right edge", 0.95, 437.5},
      {"centre not a number is the middle", std::numeric_limits<double>::quiet_NaN(), 218.75},
  };
  std::vector<ReelPart> parts;
  for (const CropCase& c : cases) parts.push_back({source, 0.0, 0.5, c.centre});
  const std::string output = reel_test_folder() + "/reel.mp4";
  ASSERT_EQ(render_reel_sequence(parts, "", 0, output), 0);

  const auto frames = read_gray_frames(output);
  const auto source_frames = read_gray_frames(source);
  ASSERT_EQ(frames.size(), 15u * std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) expect_crop_at(frames[15 * i + 7], source_frames[7], cases[i]);
}

TEST(ReelPicture, SingleReelCropsTheMiddleOfAWidePicture) {
  const std::string source = ramp_clip(1.0);
  const std::string output = reel_test_folder() + "/reel.mp4";
  ASSERT_EQ(native_render_vertical_reel(source.c_str(), 0, 0.5, nullptr, 0, output.c_str(), nullptr), 0);
  expect_crop_at(read_gray_frames(output).at(7), read_gray_frames(source).at(7), {"centred", 0.5, 218.75});
}

TEST(ReelPicture, RotatedSourceComesOutUpright) {
  // Stored 640 x 360 with a quarter-turn tag: shown 360 x 640, exactly
  // 9:16, so the whole upright picture fills the reel.
  const std::string source = ramp_clip(1.0, 90);
  const std::string output = reel_test_folder() + "/reel.mp4";
  ASSERT_EQ(render_reel_sequence({{source, 0, 0.5, 0.2}}, "", 0, output), 0);

  const auto upright = read_gray_frames(source).at(7);  // ffmpeg turns it upright
  const auto shown = read_gray_frames(output).at(7);
  ASSERT_GT(std::abs(upright[10 * 320 + 160] - upright[230 * 320 + 160]), 150)
      << "the upright source brightens from top to bottom (or back)";
  double difference = 0;
  for (size_t i = 0; i < shown.size(); ++i) difference += std::abs(shown[i] - upright[i]);
  EXPECT_LT(difference / static_cast<double>(shown.size()), 4.0);
}

TEST(ReelPicture, SequenceJoinsClipsInOrderWithTheirTrims) {
  // Clip a brightens from 20, clip b from 130, by one level per frame.
  const std::string a = brightening_clip(20, 3.0);
  const std::string b = brightening_clip(130, 3.0);
  const std::vector<ReelPart> parts{{a, 2.0, 0.5}, {b, 0.5, 0.5}, {a, 0.0, 0.5}};
  const std::string output = reel_test_folder() + "/reel.mp4";
  ASSERT_EQ(render_reel_sequence(parts, "", 0, output), 0);

  const auto shown = frame_brightness(output);
  const std::vector<double> sources[] = {frame_brightness(a), frame_brightness(b)};
  ASSERT_EQ(shown.size(), 45u);
  for (size_t k = 0; k < shown.size(); ++k) {
    const size_t part = k / 15;
    const auto& source = sources[parts[part].path == a ? 0 : 1];
    const size_t source_frame = static_cast<size_t>(std::lround(parts[part].start * kFps)) + k % 15;
    EXPECT_NEAR(shown[k], source[source_frame], 2.5) << "output frame " << k;
  }
}

}  // namespace
}  // namespace sorvane::engine::test
