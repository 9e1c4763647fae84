// The cinematic arguments: what reaches the engine, and the warnings for
// what does not.
#include <cmath>
#include <limits>

#include "native/render_arguments.h"
#include "tests/native/fake_engine_fixture.h"

namespace sorvane::native::testing {
namespace {

// NaN compares unequal to everything, itself included, so it serves here as input and never as an
// expected value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using SanitizeReplay = FakeEngineTest;

TEST_F(SanitizeReplay, KeepsUsableReplaysAndDropsTheRest) {
  // The braces fill ReplayParams in the order moment, slow-motion length, speed, clip index,
  // style, as the warning text in the next test shows.
  struct Case {
    ReplayParams given;
    size_t clips;
    ReplayParams sent;
  };
  // Each rejected row breaks one rule: the moment must be a number of at least 0, the length
  // finite and above 0, the speed above 0, and the index below the clip count. With 3 clips the
  // usable indices are 0 to 2, so 3 is already too far. A rejected replay is replaced as a whole
  // by kNoReplay, not repaired field by field.
  const Case cases[] = {
      {{0.0, 1.5, 0.5, 2, 1}, 3, {0.0, 1.5, 0.5, 2, 1}},  // at 0 is a valid moment
      {{3.0, 1.5, 0.5, 3, 0}, 3, kNoReplay},              // index past the last clip
      {{3.0, 1.5, 0.0, 0, 0}, 3, kNoReplay},              // speed 0
      {{-0.1, 1.5, 0.5, 0, 0}, 3, kNoReplay},
      {{kNaN, 1.5, 0.5, 0, 0}, 3, kNoReplay},
      {{1.0, kInf, 0.5, 0, 0}, 3, kNoReplay},
      {{1.0, 0.0, 0.5, 0, 0}, 3, kNoReplay},
      {{1.0, 1.0, 1.0, -1, 2}, 3, kNoReplay},  // negative index: none, silently
  };
  for (const Case& c : cases) {
    const ReplayParams sent = sanitize_replay(c.given, c.clips);
    EXPECT_EQ(sent, c.sent) << c.given.clip_index << " " << c.given.at_secs;
  }
  EXPECT_EQ(sanitize_replay(std::nullopt, 3), kNoReplay);
}

// The list is compared in full, so it also proves that the second call adds nothing: index -1 is
// the ordinary way to ask for no replay. The first call has two faults, a NaN length and index 3
// of 3 clips, yet gives a single line. Times are printed with two decimals, so 12.345 reads 12.35.
TEST_F(SanitizeReplay, WarnsOnceForAnIgnoredReplay) {
  sanitize_replay(ReplayParams{12.345, kNaN, 0.5, 3, 0}, 3);
  sanitize_replay(ReplayParams{1.0, 1.0, 1.0, -1, 0}, 3);
  EXPECT_EQ(logged(), (std::vector<std::string>{
                          "warning ⚠️ REPLAY IGNORED: invalid slomo replay (clip_index=3, "
                          "at=12.35s, slomo=NaNs, speed=0.50) for 3 clips — no replay"}));
}

// A bad style costs only the style. Both replays are otherwise usable (index 0 of 1 clip), and 5
// and -1 both come back as 0, with one warning per call.
TEST_F(SanitizeReplay, ClampsAnUnknownStyleToReplayAfter) {
  EXPECT_EQ(sanitize_replay(ReplayParams{1.0, 1.0, 0.5, 0, 5}, 1).slomo_style, 0);
  EXPECT_EQ(sanitize_replay(ReplayParams{1.0, 1.0, 0.5, 0, -1}, 1).slomo_style, 0);
  EXPECT_EQ(logged(),
            (std::vector<std::string>{
                "warning ⚠️ SLOMO STYLE CLAMPED: unknown slomo_style 5 → 0 (replay_after)",
                "warning ⚠️ SLOMO STYLE CLAMPED: unknown slomo_style -1 → 0 (replay_after)"}));
}

using MarshalTransitions = FakeEngineTest;

TEST_F(MarshalTransitions, SendsPerClipKindsAndDurationsOnlyWhenSomethingFades) {
  // Each entry is a duration followed by a kind. The cut in second place keeps its 0.7, the
  // negative duration becomes 0.0 while its kind 1 stays, and the last entry loses both: the
  // unknown kind 4 turns into 0 and NaN into 0.0.
  const TransitionMarshal mixed = marshal_transitions(
      std::vector<TransitionEntry>{{0.5, 1}, {0.7, 0}, {-1.0, 1}, {kNaN, 4}}, 4);
  EXPECT_EQ(mixed.kinds, (std::vector<int32_t>{1, 0, 1, 0}));
  EXPECT_EQ(mixed.durations, (std::vector<double>{0.5, 0.7, 0.0, 0.0}));

  // Kind 0 throughout means there is nothing to fade, so the durations of 0.5 do not matter and no
  // arrays are produced.
  EXPECT_TRUE(marshal_transitions(std::vector<TransitionEntry>{{0.5, 0}, {0.5, 0}}, 2).empty());
  EXPECT_TRUE(marshal_transitions(std::nullopt, 2).empty());
  EXPECT_TRUE(logged().empty());
}

TEST_F(MarshalTransitions, AListOfAnotherLengthIsIgnoredWithAWarning) {
  // The entries themselves are usable; the count of 3 against 4 clips is enough to drop the whole
  // list, since kinds and durations are matched to clips by position.
  EXPECT_TRUE(marshal_transitions(std::vector<TransitionEntry>(3, {0.5, 1}), 4).empty());
  EXPECT_EQ(logged(), (std::vector<std::string>{
                          "warning ⚠️ TRANSITIONS IGNORED: clip_transitions has 3 entries for 4 "
                          "clips — assembling all hard cuts"}));
}

TEST(MarshalSongSegments, NeedsAtLeastTwoSongsWithOneSwitchTimeEach) {
  using namespace std::string_literals;
  EXPECT_TRUE(marshal_song_segments(SongPlan{{"/a.mp3"}, {0.0}}).empty());
  EXPECT_TRUE(marshal_song_segments(SongPlan{{"/a.mp3", "/b.mp3"}, {0.0}}).empty());
  EXPECT_TRUE(marshal_song_segments(std::nullopt).empty());
  // The s suffix keeps the characters after the zero byte, which a plain literal converted to a
  // string would lose. One such path empties the whole plan, not just its own song.
  EXPECT_TRUE(marshal_song_segments(SongPlan{{"/a.mp3", "/b\0.mp3"s}, {0.0, 20.0}}).empty());

  const SongMarshal two = marshal_song_segments(SongPlan{{"/a.mp3", "/b.mp3"}, {0.0, 20.0}});
  EXPECT_EQ(two.texts, (std::vector<std::string>{"/a.mp3", "/b.mp3"}));
  EXPECT_EQ(two.switch_times, (std::vector<double>{0.0, 20.0}));
}

TEST(DuckWindow, IsSentOnlyWhenBothEndsMakeAWindow) {
  struct Case {
    std::optional<double> start, end;
    double sent_start, sent_end;
  };
  // A window needs a finite start of at least 0 and a finite end after it; 12.0 to 12.0 has no
  // length and is refused. If either end fails, both are sent as -1.0, so a lone usable end such
  // as 5.0 never gets through.
  const Case cases[] = {
      {10.0, 14.5, 10.0, 14.5}, {0.0, 1.0, 0.0, 1.0},    {12.0, 12.0, -1.0, -1.0},
      {-1.0, 5.0, -1.0, -1.0},  {std::nullopt, 5.0, -1.0, -1.0},
      {3.0, kInf, -1.0, -1.0},  {kNaN, 5.0, -1.0, -1.0},
  };
  for (const Case& c : cases) {
    const DuckWindow window = duck_window(c.start, c.end);
    EXPECT_EQ(window.start, c.sent_start);
    EXPECT_EQ(window.end, c.sent_end);
  }
}

TEST(CropCentre, IsClampedAndNonNumbersCentred) {
  EXPECT_EQ(sanitize_crop_centre(1.7), 1.0);
  EXPECT_EQ(sanitize_crop_centre(-0.2), 0.0);
  EXPECT_EQ(sanitize_crop_centre(0.3), 0.3);
  // Only finite values are clamped to the range 0 to 1. Minus infinity therefore lands on the
  // centre, 0.5, and not on 0.0 as -0.2 does.
  EXPECT_EQ(sanitize_crop_centre(kNaN), 0.5);
  EXPECT_EQ(sanitize_crop_centre(-kInf), 0.5);
}

}  // namespace
}  // namespace sorvane::native::testing
