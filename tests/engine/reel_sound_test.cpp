// The 9:16 reels' sound: the clips' own sound, and the music laid from its
// offset for as long as both the reel and the music last.
#include <gtest/gtest.h>

#include <stdexcept>

#include "cinematic_fixture.h"
#include "reel_fixture.h"

namespace sorvane::engine::test {
namespace {

// The reels are 0.6 s long, measured in halves.
constexpr double kReel = 0.6;
constexpr size_t kHalf = 14'400;  // samples at 48 kHz
constexpr size_t kEdge = 1'200;   // left out for the encoder's priming and padding

// A 1/8 full-scale mono sine measures about 2900 here (played at its
// recorded level on both channels); two different ones together about 4100.
enum class Level { silent, one, both };

Level level_of(double rms_value) {
  if (rms_value < 300) return Level::silent;
  return rms_value < 3500 ? Level::one : Level::both;
}

const char* name_of(Level level) {
  switch (level) {
    case Level::silent: return "silent";
    case Level::one: return "one sound";
    case Level::both: return "two sounds";
  }
  return "?";
}

std::pair<Level, Level> halves(const std::string& path) {
  std::vector<int16_t> samples;
  try {
    samples = read_sound(path);
  } catch (const std::runtime_error&) {  // a reel without a sound track
    return {Level::silent, Level::silent};
  }
  if (samples.size() < 2 * kHalf) {
    ADD_FAILURE() << path << " has only " << samples.size() << " samples";
    return {Level::silent, Level::silent};
  }
  return {level_of(rms(samples, kEdge, kHalf - kEdge)), level_of(rms(samples, kHalf + kEdge, 2 * kHalf - kEdge))};
}

struct SoundCase {
  const char* name;
  bool single_reel;
  bool clip_sound;
  std::string music;  // empty: none
  double offset;
  Level first, second;
};

TEST(ReelSound, MusicAndClipSoundByTheRules) {
  const std::string long_music = tone_music(3.0);
  const std::string short_music = tone_music(kReel / 2);
  const std::string late_music = tone_music(3.0, kReel / 2);  // silent for as long as half a reel
  const std::string no_sound = ramp_clip(1.0);
  const SoundCase cases[] = {
      {"clip sound without music", false, true, "", 0, Level::one, Level::one},
      {"music under a silent clip", false, false, long_music, 0, Level::one, Level::one},
      {"clip sound and music together at their levels", false, true, long_music, 0, Level::both, Level::both},
      {"music shorter than the reel stops at its end", false, false, short_music, 0, Level::one, Level::silent},
      {"the offset is a point in the music", false, false, late_music, kReel / 2, Level::one, Level::one},
      {"a negative offset starts at the music's beginning", false, false, late_music, -1.0, Level::silent,
       Level::one},
      {"an offset beyond the music's end gives no music", false, false, short_music, 2.0, Level::silent,
       Level::silent},
      {"a missing music file gives no music", false, true, "/nonexistent/music.wav", 0, Level::one, Level::one},
      {"a music file without sound gives no music", false, false, no_sound, 0, Level::silent, Level::silent},
      {"single reel with music from an offset", true, false, late_music, kReel / 2, Level::one, Level::one},
      {"single reel: offset beyond the music's end", true, true, short_music, 2.0, Level::one, Level::one},
  };
  const std::string folder = reel_test_folder();
  int n = 0;
  for (const SoundCase& c : cases) {
    const std::string clip = wide_clip(1, 2.0, c.clip_sound ? 440 : 0);
    const std::string output = folder + "/reel" + std::to_string(n++) + ".mp4";
    const int32_t code =
        c.single_reel ? native_render_vertical_reel(clip.c_str(), 0.5, kReel, c.music.empty() ? nullptr : c.music.c_str(),
                                                    c.offset, output.c_str(), nullptr)
                      : render_reel_sequence({{clip, 0.5, kReel}}, c.music, c.offset, output);
    ASSERT_EQ(code, 0) << c.name;
    const auto [first, second] = halves(output);
    EXPECT_EQ(first, c.first) << c.name << ": first half is " << name_of(first);
    EXPECT_EQ(second, c.second) << c.name << ": second half is " << name_of(second);
  }
}

TEST(ReelSound, MusicRunsAcrossTheJoinsOfASequence) {
  // Two silent clips: the music is one piece under the whole reel.
  const std::string clip = wide_clip(1, 2.0, 0);
  const std::string output = reel_test_folder() + "/reel.mp4";
  ASSERT_EQ(render_reel_sequence({{clip, 0.0, kReel / 2}, {clip, 1.0, kReel / 2}}, tone_music(3.0), 0, output), 0);
  const auto [first, second] = halves(output);
  EXPECT_EQ(first, Level::one);
  EXPECT_EQ(second, Level::one);
}

}  // namespace
}  // namespace sorvane::engine::test
