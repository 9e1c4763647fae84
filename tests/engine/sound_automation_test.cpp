// The levels of the cinematic sound over time (the music bed and the clips'
// own sound), the rule for overlapping ramps, and where the music lies.
#include <gtest/gtest.h>

#include <array>

#include "gain_envelope.h"
#include "music_placement.h"
#include "sound_automation.h"

namespace sorvane::engine {
namespace {

using Levels = std::vector<std::pair<double, double>>;  // (second, level)

// Checks single points of an envelope, usually the ends and the middle of a ramp, since a straight
// ramp is fixed by them. The label tells the envelopes apart when one test checks several.
void expect_levels(const GainEnvelope& envelope, const Levels& expected, const char* what) {
  for (const auto& [second, level] : expected)
    EXPECT_NEAR(envelope.level_at(second), level, 1e-9) << what << " at " << second << " s";
}

// Intro of one clip, clips of 5, 8 and 20 s, no outro: F = 13.
constexpr EditTimes kThreeClips{33, 33, 13, 13, 3, 0};
// Four content clips (the last starts at 45) and a 4 s outro: M = 60.
constexpr EditTimes kWithOutro{64, 60, 13, 45, 4, 1};

// The default of 100 s lies beyond the end of every edit in these tests, so the fade-out time has
// no effect unless a test passes an earlier one.
BedRequest bed(double fade_out_at = 100) {
  BedRequest r;
  r.fade_out_at = fade_out_at;
  return r;
}

// The first clip after the intro starts at 13 s. The fade-in ends half a second earlier, at 12.5,
// and takes 2 s, so it starts at 10.5 and passes half of 0.85, which is 0.425, at 11.5. The
// closing fade mirrors it from 31 to 33.
TEST(MusicBed, FadesInTwoSecondsBeforeTheFirstClipAfterTheIntroEnds) {
  const SoundAutomation s = automate_sound(kThreeClips, bed());
  EXPECT_DOUBLE_EQ(s.fade_in_end, 12.5);
  expect_levels(s.bed, {{0, 0}, {10.5, 0}, {11.5, 0.425}, {12.5, 0.85}, {25, 0.85}, {31, 0.85}, {32, 0.425}, {33, 0}},
                "bed");
  EXPECT_TRUE(s.messages.empty());
}

// The ramp now takes 0.9 s and lies across the end of the intro at 13 s: from 12.7 to 13.6, with
// the middle at 13.15.
TEST(MusicBed, DuckIntroBringsItInQuicklyAtTheEndOfTheIntro) {
  BedRequest r = bed();
  r.duck_intro = true;
  const SoundAutomation s = automate_sound(kThreeClips, r);
  EXPECT_DOUBLE_EQ(s.fade_in_end, 13.6);
  expect_levels(s.bed, {{12.7, 0}, {13.15, 0.425}, {13.6, 0.85}}, "bed");
}

// The fade starts at the given time and takes 3 s, so it is halfway down at 21.5 and silent from
// 23 on, although the edit runs to 33.
TEST(MusicBed, FadeOutAtTheGivenTimeEndsTheTail) {
  const SoundAutomation s = automate_sound(kThreeClips, bed(20));
  EXPECT_DOUBLE_EQ(s.music_tail, 20);
  expect_levels(s.bed, {{20, 0.85}, {21.5, 0.425}, {23, 0}, {30, 0}}, "bed");
}

// With a single clip of 6 s the bed rises over the first 2 s. The clip's own sound is not taken
// away when the music arrives; it falls together with the bed over the last 2 s.
TEST(MusicBed, SingleClipFadesInAtOnceAndTheClipSoundStaysUntilTheEnd) {
  const SoundAutomation s = automate_sound(EditTimes{6, 6, 6, 0, 1, 0}, bed());
  expect_levels(s.bed, {{0, 0}, {1, 0.425}, {2, 0.85}, {4, 0.85}, {5, 0.425}, {6, 0}}, "bed");
  expect_levels(s.clip_sound, {{0, 1}, {3, 1}, {4, 1}, {5, 0.5}, {6, 0}}, "clip sound");
}

// The two envelopes cross. From 30 to 30.5 the bed falls from 0.85 to 0.15 while the clip sound
// returns, and after 40 both go back. The clip sound returns once more around 45.75, for the last
// content clip, and stays up through the outro.
TEST(CanopyDuck, LowersTheBedAndBringsTheClipSoundBack) {
  BedRequest r = bed();
  r.duck_start = 30;
  r.duck_end = 40;
  const SoundAutomation s = automate_sound(kWithOutro, r);
  EXPECT_DOUBLE_EQ(s.fade_in_end, 12.5);
  EXPECT_DOUBLE_EQ(s.music_tail, 60);
  expect_levels(s.bed, {{29.9, 0.85}, {30.25, 0.5}, {30.5, 0.15}, {35, 0.15}, {40, 0.15}, {40.25, 0.5}, {41, 0.85},
                        {57, 0.85}, {58.5, 0.425}, {60, 0}},
                "bed");
  expect_levels(s.clip_sound, {{12.9, 1}, {13.25, 0.5}, {20, 0}, {30.25, 0.5}, {35, 1}, {40.25, 0.5}, {42, 0},
                               {45.75, 0.5}, {47, 1}, {63, 1}},
                "clip sound");
  EXPECT_TRUE(s.messages.empty());
}

// The window fails on both counts: 0.3 s is shorter than a single 0.5 s duck ramp, and it lies
// before the fade-in's end at 12.5. The bed must then keep the levels it has without a duck.
TEST(CanopyDuck, AWindowTooShortForItsRampsIsSkippedWithItsMessage) {
  BedRequest r = bed();
  r.duck_start = 10.0;
  r.duck_end = 10.3;
  const SoundAutomation s = automate_sound(kWithOutro, r);
  EXPECT_EQ(s.messages, std::vector<std::string>{"Canopy duck skipped: window [10.0, 10.3] does not fit between "
                                                 "fade-in end 12.5 and music tail 60.0"});
  expect_levels(s.bed, {{11.5, 0.425}, {20, 0.85}}, "bed");
}

// The last 2 s climb from 0.85 to 1.0, so the middle, at 32 s, is 0.925. The level at 25 s shows
// that the fade-out asked for at 20 did not happen.
TEST(Ending, SwellRisesToFullInsteadOfFadingOut) {
  BedRequest r = bed(20);  // a fade-out time is ignored with the swell
  r.ending_style = kFadeBlackMusicSwell;
  const SoundAutomation s = automate_sound(kThreeClips, r);
  EXPECT_DOUBLE_EQ(s.music_tail, 31);
  expect_levels(s.bed, {{25, 0.85}, {31, 0.85}, {32, 0.925}, {33, 1.0}}, "bed");
}

TEST(Ending, HardEndSoundsLikeTheFade) {
  BedRequest fade = bed(), hard = bed();
  hard.ending_style = kHardEnd;
  const SoundAutomation a = automate_sound(kThreeClips, fade), b = automate_sound(kThreeClips, hard);
  // Steps of 0.25 are exact in binary, so the loop reaches 33 without rounding drift and includes
  // the last moment.
  for (double t = 0; t <= 33; t += 0.25) EXPECT_DOUBLE_EQ(a.bed.level_at(t), b.bed.level_at(t)) << t;
}

TEST(SongSwitches, FadeInFromSilenceUnlessTheyCollideWithABedRamp) {
  BedRequest r = bed();
  r.duck_start = 30;
  r.duck_end = 40;
  // A song's fade-in takes 0.4 s. The switch at 10 sits beside the bed's fade-in, and the one at
  // 29.8 would run into the duck at 30, so both are skipped. The switch at 0 gives no message.
  r.song_switches = {0, 10, 20, 29.8, 40};
  const SoundAutomation s = automate_sound(kWithOutro, r);
  EXPECT_EQ(s.messages, (std::vector<std::string>{
                            "Song-switch fade-in skipped at 10.0s (collides with another bed ramp); hard start",
                            "Song-switch fade-in skipped at 29.8s (collides with another bed ramp); hard start"}));
  expect_levels(s.bed, {{20, 0}, {20.2, 0.425}, {20.4, 0.85}, {29.8, 0.85}}, "bed");
  // At the duck's end the song's fade-in, added last, takes over from the
  // bed's way back up: the new song comes in from silence.
  expect_levels(s.bed, {{40, 0}, {40.1, 0.2125}, {40.45, 0.85}}, "bed");
}

// With two content clips the clip sound does not come back for the last one, as it does with four.
// Only an outro brings it back, at full level from 13 s, where the outro starts.
TEST(ClipSound, TwoContentClipsStayAwayAfterTheMusicComesIn) {
  const SoundAutomation s = automate_sound(EditTimes{13, 13, 5, 5, 2, 0}, bed());
  expect_levels(s.clip_sound, {{4.9, 1}, {5.25, 0.5}, {6, 0}, {12.9, 0}}, "clip sound");
  const SoundAutomation outro = automate_sound(EditTimes{17, 13, 5, 5, 2, 1}, bed());
  expect_levels(outro.clip_sound, {{6, 0}, {12.9, 0}, {13, 1}, {16, 1}}, "clip sound with outro");
}

// The first ramp would reach 1 at 3 s, but the second starts at 2 s and takes over: 0.35 at 2.5 s,
// then 0.2 held, with no return to the first. At 5 s a ramp and a set share one start, and the
// set, added later, wins.
TEST(GainEnvelope, TheLaterStartTakesOverAndHoldsItsEnd) {
  GainEnvelope e(1.0);
  e.ramp(1, 2, 0, 1);
  e.ramp(2, 1, 0.5, 0.2);
  e.ramp(5, 1, 0, 1);
  e.set(5, 0.3);
  expect_levels(e, {{0.5, 1}, {1.5, 0.25}, {2, 0.5}, {2.5, 0.35}, {3.5, 0.2}, {4.9, 0.2}, {5.5, 0.3}, {9, 0.3}},
                "envelope");
  float levels[4];
  // Fills four levels, one for each sample, beginning at sample 96000, which is 2 s at 48 kHz.
  // There the second ramp has just begun at 0.5.
  e.levels(48000 * 2, 4, 48000, levels);
  EXPECT_FLOAT_EQ(levels[0], 0.5f);
}

struct PlacementCase {
  const char* name;
  // All in seconds: where the edit's time zero falls in the music, where the music must stop in
  // the edit, and how long the music file is.
  double offset, music_end, duration;
  // Each song's start in the edit and its own length.
  std::vector<SongTiming> songs;
  std::vector<std::array<double, 4>> pieces;  // source, at, length, source start
};

class MusicPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(MusicPlacement, LaysTheMusicWithoutLooping) {
  const PlacementCase& c = GetParam();
  std::vector<std::array<double, 4>> pieces;
  // Times are turned back into seconds so the cases can be written plainly. The comparison is
  // exact, which works because the cases use whole seconds.
  for (const MusicPiece& p : place_music(c.offset, c.music_end, c.duration, c.songs))
    pieces.push_back({static_cast<double>(p.source), to_seconds(p.at), to_seconds(p.length), to_seconds(p.source_start)});
  EXPECT_EQ(pieces, c.pieces);
}

// In song_plan the offset of 3 shifts only the first song's source. Song 0 gives way at 20, song 1
// plays 25 s until 45, and song 2 ends after its own 10 s, leaving silence up to 60. A song whose
// start lies before zero begins at 0 from its own beginning, not 5 s into it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MusicPlacement,
    ::testing::Values(
        PlacementCase{"negative_offset_starts_later", -2.0, 30, 100, {}, {{0, 2, 28, 0}}},
        PlacementCase{"positive_offset", 5, 30, 100, {}, {{0, 0, 30, 5}}},
        PlacementCase{"short_music_leaves_silence", 5, 30, 20, {}, {{0, 0, 15, 5}}},
        PlacementCase{"offset_past_the_end_is_silent", 120, 30, 100, {}, {}},
        PlacementCase{"negative_offset_past_the_edit", -40, 30, 100, {}, {}},
        PlacementCase{"one_song_is_no_plan", 0, 30, 100, {{5, 10}}, {{0, 0, 30, 0}}},
        PlacementCase{"song_plan", 3, 60, 100, {{0, 40}, {20, 100}, {45, 10}},
                      {{0, 0, 20, 3}, {1, 20, 25, 0}, {2, 45, 10, 0}}},
        PlacementCase{"song_plan_negative_offset", -2, 60, 100, {{0, 40}, {20, 100}}, {{0, 2, 18, 0}, {1, 20, 40, 0}}},
        PlacementCase{"song_switch_before_zero", 0, 30, 100, {{-5, 40}, {10, 100}}, {{0, 0, 10, 0}, {1, 10, 20, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvane::engine
