// Metadata and duration of real generated files: the displayed size of a
// turned clip, a sound-only file, and files that cannot be read.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "media_fixture.h"
#include "sorvane_engine.h"

namespace sorvane::engine::test {
namespace {

nlohmann::json metadata_of(const std::string& path) {
  char* text = native_get_video_metadata_json(path.c_str());
  EXPECT_NE(text, nullptr);
  if (text == nullptr) return {};
  auto json = nlohmann::json::parse(text);
  native_free_string(text);
  return json;
}

std::string broken_file() {
  const std::string path = scratch_folder("media_info_broken") + "/broken.mp4";
  std::ofstream(path) << "this is not a video at all";
  return path;
}

TEST(Metadata, LandscapeClipReportsItsSizeRateAndDuration) {
  const auto json = metadata_of(clip({.seconds = 2.0, .fps = 25}));
  EXPECT_EQ(json.size(), 5u);
  EXPECT_NEAR(json["duration"].get<double>(), 2.0, 0.05);
  EXPECT_EQ(json["has_video"], true);
  EXPECT_EQ(json["width"], 320);
  EXPECT_EQ(json["height"], 240);
  EXPECT_DOUBLE_EQ(json["fps"].get<double>(), 25.0);
}

TEST(Metadata, TurnedClipReportsTheDisplayedSize) {
  for (int rotation : {90, 270}) {
    const auto json = metadata_of(clip({.seconds = 1.0, .rotation = rotation}));
    EXPECT_EQ(json["width"], 240) << rotation;
    EXPECT_EQ(json["height"], 320) << rotation;
  }
  const auto upside_down = metadata_of(clip({.seconds = 1.0, .rotation = 180}));
  EXPECT_EQ(upside_down["width"], 320);
  EXPECT_EQ(upside_down["height"], 240);
}

TEST(Metadata, NtscRateReadsAsTheStoredSinglePrecisionValue) {
  const std::string path = generated(
      "ntsc_rate.mp4",
      "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=160x120:rate=30000/1001:duration=1 "
      "-c:v libx264 -preset ultrafast \"$OUT\"");
  EXPECT_DOUBLE_EQ(metadata_of(path)["fps"].get<double>(), 29.970029830932617);
}

TEST(Metadata, SoundOnlyFileHasNoVideoAndIntegerZeros) {
  const std::string path = clip({.seconds = 1.5, .video = false});
  char* text = native_get_video_metadata_json(path.c_str());
  ASSERT_NE(text, nullptr);
  const auto json = nlohmann::json::parse(text);
  native_free_string(text);
  EXPECT_NEAR(json["duration"].get<double>(), 1.5, 0.05);
  EXPECT_EQ(json["has_video"], false);
  EXPECT_TRUE(json["width"].is_number_integer() && json["width"] == 0);
  EXPECT_TRUE(json["height"].is_number_integer() && json["height"] == 0);
  EXPECT_TRUE(json["fps"].is_number_integer() && json["fps"] == 0);
}

TEST(Metadata, UnreadableFilesStillGiveARecord) {
  for (const std::string& path : {broken_file(), std::string("/nonexistent/clip.mp4")}) {
    const auto json = metadata_of(path);
    EXPECT_TRUE(json["duration"].is_number_integer() && json["duration"] == 0) << path;
    EXPECT_EQ(json["has_video"], false);
    EXPECT_EQ(json["width"], 0);
    EXPECT_EQ(json["height"], 0);
    EXPECT_EQ(json["fps"], 0);
  }
}

TEST(Metadata, TextFilesFfmpegReadsAsPicturesAreNoVideo) {
  const std::string folder = scratch_folder("media_info_text");
  const std::string key = folder + "/secret.asc";
  std::ofstream(key) << "-----BEGIN PGP PRIVATE KEY BLOCK-----\n\nlQOYBGVzb3J2YW5lAQgAsecretsecret\n"
                        "-----END PGP PRIVATE KEY BLOCK-----\n";
  const std::string notes = folder + "/notes.txt";
  std::ofstream(notes) << "Manifest for today's loads, not a video.\nLoad 1: 4 tandems\n";
  // A concat script is text that pulls in a real clip.
  const std::string script = folder + "/list.txt";
  std::ofstream(script) << "ffconcat version 1.0\nfile '" << clip({.seconds = 1.0}) << "'\n";
  for (const std::string& path : {key, notes, script}) {
    const auto json = metadata_of(path);
    EXPECT_EQ(json["has_video"], false) << path << ": " << json.dump();
    EXPECT_EQ(json["width"], 0) << path;
  }
}

TEST(Duration, ReadableFilesGiveTheirLengthAndOthersANegativeValue) {
  EXPECT_NEAR(native_get_video_duration(clip({.seconds = 2.0}).c_str()), 2.0, 0.05);
  EXPECT_NEAR(native_get_video_duration(clip({.seconds = 1.5, .video = false}).c_str()), 1.5, 0.05);
  for (const std::string& path : {broken_file(), std::string("/nonexistent/clip.mp4")}) {
    const double duration = native_get_video_duration(path.c_str());
    EXPECT_FALSE(std::isnan(duration)) << path;
    EXPECT_LT(duration, 0) << path;
  }
  EXPECT_LT(native_get_video_duration(nullptr), 0);
}

}  // namespace
}  // namespace sorvane::engine::test
