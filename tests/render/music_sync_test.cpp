/*
 * Checks how a music track is shifted so that its drop coincides with the exit in the video.
 * calculate_music_sync takes the clip's markers and the track's drop time and returns a start
 * offset, a fade-out time, the landing point of the drop and the total length. Most cases use
 * plain numbers that can be followed by hand; the rest fix the results for NaN, infinity and
 * overflow, including their form in JSON.
 */
#include "render/music_sync.h"

#include "common/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorvane::render {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Only the drop time varies between the cases; the other track values are filler.
state::MusicTrack track_with_drop_at(double drop_time) {
  return state::MusicTrack{"t1", "Freefall", "https://m/t1.mp3", 180.0, 8.0, 20.0, drop_time, 150.0};
}

// Equal, or both not a number.
void expect_same(double actual, double expected) {
  // NaN is unequal to itself, so EXPECT_EQ would fail even on the expected result.
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << actual;
  } else {
    EXPECT_EQ(actual, expected);
  }
}

TEST(CalculateMusicSync, DropLandsOnTheExit) {
  struct Case {
    const char* name;
    state::VideoMarkers markers;
    double drop_time;
    state::MusicSync expected;  // start offset, fade-out, drop lands at, total
  };
  // In the first case the total is 70 - 10 = 60, the drop lands at 25 - 10 = 15, the music starts
  // at 42 - 15 = 27 and fades 3 seconds before the end, at 57. Without an exit the drop lands at a
  // tenth of the total, here 6. Offset and fade-out are held at zero or above: a drop at 12 with a
  // landing at 30 gives 0, not -18. The landing point and the total are not clamped.
  const Case cases[] = {
      {"exit inside the clip", {10, 70, 25.0, 40.0, 65.0}, 42, {27, 57, 15, 60}},
      {"no exit: a tenth of the clip", {10, 70, std::nullopt, std::nullopt, std::nullopt}, 42, {36, 57, 6, 60}},
      {"clip shorter than the fade", {0, 2, std::nullopt, std::nullopt, std::nullopt}, 42, {41.8, 0, 0.2, 2}},
      {"drop before its landing point", {0, 60, 30.0, std::nullopt, std::nullopt}, 12, {0, 57, 30, 60}},
      {"exit before the trim-in is kept negative", {20, 50, 5.0, std::nullopt, std::nullopt}, 10, {25, 27, -15, 30}},
      {"reversed trim", {50, 20, std::nullopt, std::nullopt, std::nullopt}, 10, {13, 0, -3, -30}},
      // Non-finite inputs only reach this through code, never through JSON.
      {"exit not a number", {0, 60, kNaN, std::nullopt, std::nullopt}, 42, {0, 57, kNaN, 60}},
      {"trim not a number", {kNaN, 60, std::nullopt, std::nullopt, std::nullopt}, 42, {0, 0, kNaN, kNaN}},
      {"infinite clip", {0, kInf, std::nullopt, std::nullopt, std::nullopt}, 42, {0, kInf, kInf, kInf}},
      {"exit infinitely early", {0, 60, -kInf, std::nullopt, std::nullopt}, 42, {kInf, 57, -kInf, 60}},
      {"drop not a number", {0, 60, 10.0, std::nullopt, std::nullopt}, kNaN, {0, 57, 10, 60}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const state::MusicSync sync = calculate_music_sync(c.markers, track_with_drop_at(c.drop_time));
    expect_same(sync.music_start_offset, c.expected.music_start_offset);
    expect_same(sync.fade_out_at, c.expected.fade_out_at);
    expect_same(sync.drop_lands_at, c.expected.drop_lands_at);
    expect_same(sync.total_duration, c.expected.total_duration);
    // -0.0 equals 0.0 in the comparison above, so the sign needs its own check.
    EXPECT_FALSE(std::signbit(sync.music_start_offset)) << "a start offset of -0";
  }
}

TEST(CalculateMusicSync, OverflowIsAnsweredAsNull) {
  // Finite markers whose difference overflows: the answer carries null
  // rather than a number the engine could be handed.
  const state::VideoMarkers markers{1e308, 1e308, -1e308, std::nullopt, std::nullopt};
  // The landing point is -1e308 - 1e308, which overflows to minus infinity, and 42 minus that is
  // plus infinity; both are written as null. The total is 1e308 - 1e308 = 0, so the fade-out is 0
  // too.
  EXPECT_EQ(common::to_json_text(calculate_music_sync(markers, track_with_drop_at(42))),
            R"({"music_start_offset":null,"fade_out_at":0.0,"drop_lands_at":null,"total_duration":0.0})");
}

}  // namespace
}  // namespace sorvane::render
