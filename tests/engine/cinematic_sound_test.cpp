// The cinematic render's sound measured on the written file: the clips'
// own tone and the music's tone at their levels through the edit (bed,
// canopy duck, swell) and the music's placement from its offset.
#include <gtest/gtest.h>

#include <cmath>

#include "cinematic_fixture.h"

namespace sorvane::engine::test {
namespace {

// A 1/8 full-scale mono sine, heard at its recorded level on both channels.
constexpr double kToneRms = 32768.0 / 8 / M_SQRT2;

double window_rms(const std::vector<int16_t>& sound, double from, double to) {
  return rms(sound, static_cast<size_t>(from * 48000), static_cast<size_t>(to * 48000));
}

TEST(CinematicSound, BedDucksUnderTheCanopyAndSwellsAtTheEnd) {
  // Content clips of 3, 4 and 2 s with a 440 Hz tone under a 1 kHz bed
  // (uncorrelated, so their levels add as powers); canopy window [4, 5.5];
  // ending with the swell. The bed fades in over [0.5, 2.5], the clip
  // sound leaves at 3.0, returns for the canopy, leaves at 5.5, returns
  // at 7.0 for the last clip and fades out over [8.5, 9].
  Edit e;
  e.clips = {wide_clip(1, 4), wide_clip(2, 4), wide_clip(3, 4)};
  e.starts = {0, 0, 0};
  e.durations = {3, 4, 2};
  e.music = tone_music(30);
  e.duck_start = 4;
  e.duck_end = 5.5;
  e.ending = 1;
  const std::string output = cinematic_test_folder() + "/sound.mp4";
  ASSERT_EQ(render(e, output), 0);
  const auto sound = read_sound(output);
  ASSERT_GE(sound.size(), 9u * 48000);

  struct Check {
    const char* what;
    double from, to, bed, clip;
  };
  for (const Check& c : {Check{"clip sound alone before the music", 0.05, 0.45, 0.0, 1.0},
                         Check{"bed at full, clip sound gone", 3.55, 3.95, 0.85, 0.0},
                         Check{"ducked bed, clip sound back", 4.6, 5.4, 0.15, 1.0},
                         Check{"bed back up", 6.05, 6.95, 0.85, 0.0},
                         Check{"swell to full", 8.93, 9.0, 0.997, 0.08}}) {
    const double expected = std::hypot(c.bed, c.clip) * kToneRms;
    EXPECT_NEAR(window_rms(sound, c.from, c.to), expected, 0.06 * expected) << c.what;
  }
}

TEST(CinematicSound, NegativeOffsetStartsTheMusicLaterAndNothingLoopsAfterItsEnd) {
  // The music is silent for its first 0.5 s and lasts 1.5 s; from offset
  // -2.0 it is heard from 2.5 s to 3.5 s of a soundless 5.5 s clip.
  Edit e;
  e.clips = {wide_clip(1, 6, 0)};
  e.starts = {0};
  e.durations = {5.5};
  e.music = tone_music(1.5, 0.5);
  e.offset = -2.0;
  const std::string output = cinematic_test_folder() + "/offset.mp4";
  ASSERT_EQ(render(e, output), 0);
  const auto sound = read_sound(output);
  ASSERT_GE(sound.size(), static_cast<size_t>(5.5 * 48000));
  EXPECT_LT(window_rms(sound, 0.2, 2.45), 30.0);
  EXPECT_NEAR(window_rms(sound, 2.55, 3.45), 0.85 * kToneRms, 0.06 * kToneRms);
  EXPECT_LT(window_rms(sound, 3.6, 5.4), 30.0);
}

}  // namespace
}  // namespace sorvane::engine::test
