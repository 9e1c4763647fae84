// Picture features of generated clips with known content, the sampling
// times, faces through a scripted detector, and requests that must be
// refused at once.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "face_detector.h"
#include "frame_features.h"
#include "media_fixture.h"
#include "sorvane_engine.h"

namespace sorvane::engine {
namespace {

using test::ClipSpec;
using test::generated;

// Finds the faces it is given, in every picture.
class ScriptedFaces final : public FaceDetector {
 public:
  explicit ScriptedFaces(std::vector<FaceBox> faces = {}) : faces_(std::move(faces)) {}
  // Notes the size of each picture it is handed, so a test can check the scaling done before
  // detection, and answers with the same boxes whatever the picture shows.
  std::vector<FaceBox> detect(const RgbaBitmap& picture) override {
    sizes_.push_back({picture.width, picture.height});
    return faces_;
  }
  std::vector<std::pair<int, int>> sizes_;

 private:
  std::vector<FaceBox> faces_;
};

// A refused analysis fails the test but still returns a null JSON value, whose size is 0, so the
// caller's size check fails cleanly instead of parsing a missing text.
nlohmann::json features(const std::string& path, double interval, double start, double length,
                        FaceDetector& faces) {
  auto text = analyze_video_frames(path, interval, start, length, faces);
  EXPECT_TRUE(text) << path;
  return text ? nlohmann::json::parse(*text) : nlohmann::json();
}

std::vector<double> timestamps(const nlohmann::json& frames) {
  std::vector<double> times;
  for (const auto& f : frames) times.push_back(f["timestamp"].get<double>());
  return times;
}

// Two seconds of one still colour (10 frames a second), with `drawn` on it.
std::string still_clip(const std::string& name, const std::string& colour, const std::string& drawn) {
  // The drawing is appended to the colour source's filter chain, so a non-empty `drawn` has to
  // begin with a comma.
  return generated(name + ".mp4", "ffmpeg -nostdin -v error -y -f lavfi -i 'color=c=" + colour +
                                      ":s=320x240:r=10:d=2" + drawn +
                                      "' -c:v libx264 -preset ultrafast -pix_fmt yuv420p \"$OUT\"");
}

TEST(FrameFeatures, SamplesFromTheStartAtTheIntervalUntilTheRangeEnds) {
  const std::string clip = test::clip(ClipSpec{.seconds = 10, .fps = 10, .audio_hz = 0});
  ScriptedFaces faces;
  struct Case {
    double start, length;
    std::vector<double> times;
  };
  // The range excludes its end: 2 + 3 gives 2, 3 and 4 but not 5. A range running past the 10 s
  // clip is cut at the clip's end, which leaves 9.5 alone. Starting at the end, or asking for no
  // length, yields an empty list and not a refusal.
  for (const Case& c : {Case{2, 3, {2, 3, 4}}, Case{9.5, 3, {9.5}}, Case{10, 3, {}}, Case{4, 0, {}}}) {
    EXPECT_EQ(timestamps(features(clip, 1, c.start, c.length, faces)), c.times) << c.start << "+" << c.length;
  }
  // Pictures are fitted into 640 × 360 and never enlarged.
  EXPECT_EQ(faces.sizes_.front(), (std::pair{320, 240}));
}

TEST(FrameFeatures, MeasuresKnownPictures) {
  ScriptedFaces faces;
  struct Case {
    const char* name;
    std::string colour, drawn;
    double brightness, blue_ratio, gradient;
  };
  // Brightness is weighted by colour, not a plain average: 0x50A0FF is (80, 160, 255), and (0.299
  // × 80 + 0.587 × 160 + 0.114 × 255) / 255 = 0.576, where the plain mean would be 0.647. White
  // has full blue too, yet must not count as blue. In the last case the white band fills 80 of 240
  // rows, hence 0.333.
  const Case cases[] = {
      {"black", "black", "", 0.0, 0.0, 0.0},
      {"white", "white", "", 1.0, 0.0, 0.0},
      {"sky_blue", "0x50A0FF", "", 0.576, 1.0, 0.0},
      {"bright_top", "black", ",drawbox=x=0:y=0:w=320:h=80:c=white:t=fill", 0.333, 0.0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frames = features(still_clip(std::string("still_") + c.name, c.colour, c.drawn), 0.5, 0, 2, faces);
    // Samples fall at 0, 0.5, 1 and 1.5; 2.0 is the excluded end.
    ASSERT_EQ(frames.size(), 4u);
    for (const auto& f : frames) {
      EXPECT_NEAR(f["brightness"].get<double>(), c.brightness, 0.03);
      EXPECT_NEAR(f["blue_ratio"].get<double>(), c.blue_ratio, 0.01);
      EXPECT_NEAR(f["spatial_gradient"].get<double>(), c.gradient, 0.03);
      EXPECT_EQ(f["motion"].get<double>(), 0.0);  // a still picture never moves
      EXPECT_EQ(f["face_count"].get<int>(), 0);
    }
  }
}

TEST(FrameFeatures, MotionFollowsAMovingPatternAndStartsAtZero) {
  const std::string moving = test::clip(ClipSpec{.seconds = 3, .fps = 10, .audio_hz = 0});
  ScriptedFaces faces;
  const auto frames = features(moving, 0.5, 0, 3, faces);
  ASSERT_EQ(frames.size(), 6u);
  // The first sample has no earlier one to be compared with, so its motion is exactly 0 even in a
  // moving clip.
  EXPECT_EQ(frames[0]["motion"].get<double>(), 0.0);
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_GT(frames[i]["motion"].get<double>(), 0.001) << i;
}

TEST(FrameFeatures, FacesCountAndTheLargestShareIsKept) {
  const std::string clip = test::clip(ClipSpec{.seconds = 3, .fps = 10, .audio_hz = 0});
  // The shares are 0.02, 0.075 and 0.0025. The largest stands in the middle, so keeping merely the
  // first or the last face would fail. Multiplying by 0.25 only shifts the binary exponent, which
  // is why the exact comparison with 0.075 holds.
  ScriptedFaces faces({{0.1, 0.2}, {0.25, 0.3}, {0.05, 0.05}});
  const auto frames = features(clip, 1, 0, 2, faces);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0]["face_count"].get<int>(), 3);
  EXPECT_EQ(frames[0]["max_face_size"].get<double>(), 0.075);
}

TEST(FrameFeatures, PackagedDetectorFindsNoFaceInATestPattern) {
  const std::string clip = test::clip(ClipSpec{.seconds = 3, .fps = 10, .audio_hz = 0});
  char* text = native_analyze_video_frames(clip.c_str(), 1, 0, 3);
  ASSERT_NE(text, nullptr);
  const auto frames = nlohmann::json::parse(text);
  // The caller owns the returned text. It is released right after parsing, before the next
  // assertion can leave the test early.
  native_free_string(text);
  ASSERT_EQ(frames.size(), 3u);
  for (const auto& f : frames) {
    EXPECT_EQ(f["face_count"].get<int>(), 0);
    EXPECT_EQ(f["max_face_size"].get<double>(), 0.0);
    // Pins the number of fields per frame: timestamp, brightness, blue_ratio, spatial_gradient,
    // motion, face_count and max_face_size. Adding a field means changing this count.
    EXPECT_EQ(f.size(), 7u) << f.dump();
  }
}

TEST(FrameFeatures, HostileRequestsAreRefusedPromptly) {
  const std::string clip = test::clip(ClipSpec{.seconds = 10, .fps = 10, .audio_hz = 0});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double interval, start, length;
  };
  // Each case spoils one argument and keeps the others usable. The last one has valid numbers, but
  // 10 s at 1e-8 s apart would be 10 / 1e-8 = 1,000,000,000 samples. A refusal is a null pointer,
  // unlike the empty list for a range without samples.
  for (const Case& c : {Case{"interval 0", 0, 0, 5}, Case{"negative interval", -1, 0, 5},
                        Case{"NaN interval", nan, 0, 5}, Case{"infinite interval", inf, 0, 5},
                        Case{"NaN start", 1, nan, 5}, Case{"NaN length", 1, 0, nan},
                        Case{"a billion frames", 1e-8, 0, 10}}) {
    EXPECT_EQ(native_analyze_video_frames(clip.c_str(), c.interval, c.start, c.length), nullptr) << c.name;
  }
  EXPECT_EQ(native_analyze_video_frames("/no/such/clip.mp4", 1, 0, 5), nullptr);
  EXPECT_EQ(native_analyze_video_frames(nullptr, 1, 0, 5), nullptr);
  // An endless length is the rest of the clip.
  char* rest = native_analyze_video_frames(clip.c_str(), 4, 1, inf);
  ASSERT_NE(rest, nullptr);
  // From 1 in steps of 4 the samples are 1, 5 and 9; the next, 13, lies beyond the 10 s clip.
  // Infinity is thus accepted as a length though it is refused as an interval.
  EXPECT_EQ(timestamps(nlohmann::json::parse(rest)), (std::vector<double>{1, 5, 9}));
  native_free_string(rest);
}

}  // namespace
}  // namespace sorvane::engine
