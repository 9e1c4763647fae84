// The cinematic edit's layout as pure data: crossfade lengths, replay
// placement in its three styles, the derived times, the aspect fill and
// the picture instructions with their fades.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "cinematic_timeline.h"
#include "picture_instructions.h"

namespace sorvane::engine {
namespace {

// Builds small edits in memory, lays them out with lay_out_edit and compares the resulting plain
// data with hand-worked numbers, so no media file is opened. The helpers turn seconds into clips,
// clips into an edit and a timeline back into seconds; the parameterised suites walk tables of
// cases through that path. The last group takes the timeline one stage further, through
// picture_instructions, and checks layers and opacities per time span. An edit must hold its clips
// before crossfades are asked for, because the list of transition kinds is sized from them.
MediaTime sec(double s) { return media_time_from_seconds(s); }

// Start and duration describe the trimmed source range in source seconds, so clip_of(8, 6) is the
// window [8, 14). Sound is present even when the picture is switched off, which is what lets a
// clip hold its place with sound only. The picture size is left at its default, as the layout
// checks here don't depend on it.
ClipFacts clip_of(double start, double duration, bool video = true) {
  ClipFacts c;
  c.start = sec(start);
  c.duration = sec(duration);
  c.has_video = video;
  c.has_audio = true;
  return c;
}

EditRequest edit_of(std::vector<ClipFacts> clips) {
  EditRequest edit;
  edit.clips = std::move(clips);
  return edit;
}

// Gives kind 1, the crossfade, to every clip including the first, whose own fade the layout drops
// because nothing precedes it. Call it after the clips are set, and pass one duration per clip.
void ask_crossfades(EditRequest& edit, std::vector<double> seconds) {
  edit.transition_kinds.assign(edit.clips.size(), 1);
  edit.transition_durations = std::move(seconds);
}

std::vector<double> starts_of(const CinematicTimeline& t) {
  std::vector<double> starts;
  for (const auto& p : t.placements) starts.push_back(to_seconds(p.start));
  return starts;
}

// A requested fade is cut down to half the shorter of the two clips it joins. For durations {1, 3}
// and a request of 0.75, the limit is 1 / 2 = 0.5, so the second clip starts at 1 - 0.5 = 0.5. In
// {4, 1, 4} the middle clip limits both fades to 0.5 and the starts become 4 - 0.5 = 3.5 and 3.5 +
// 1 - 0.5 = 4.0. The two tracks are expected where a fade above zero survives, not merely where
// one was requested.
struct CrossfadeCase {
  const char* name;
  std::vector<double> durations;
  std::vector<int> kinds;
  std::vector<double> requested;
  std::vector<double> fades;   // resulting fade into each clip
  std::vector<double> starts;  // resulting placement starts
  bool two_track;
};

class Crossfades : public ::testing::TestWithParam<CrossfadeCase> {};

TEST_P(Crossfades, AreClampedAndOverlapThePreviousClip) {
  const CrossfadeCase& c = GetParam();
  std::vector<ClipFacts> clips;
  for (double d : c.durations) clips.push_back(clip_of(0, d));
  EditRequest edit = edit_of(clips);
  edit.transition_kinds = c.kinds;
  edit.transition_durations = c.requested;
  const CinematicTimeline t = lay_out_edit(edit);
  EXPECT_EQ(t.two_track, c.two_track);
  std::vector<double> fades;
  for (const auto& p : t.placements) fades.push_back(to_seconds(p.fade_in));
  // Compared exactly, without a tolerance, so times in new cases should be values that survive the
  // trip through MediaTime unchanged, such as halves and quarters.
  EXPECT_EQ(fades, c.fades);
  EXPECT_EQ(starts_of(t), c.starts);
}

// The last argument names each case in the test output; GoogleTest accepts only letters, digits
// and underscores there, and the names must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, Crossfades,
    ::testing::Values(
        CrossfadeCase{"half_the_shorter_neighbour", {1, 3}, {0, 1}, {0, 0.75}, {0, 0.5}, {0, 0.5}, true},
        CrossfadeCase{"first_clip_never_fades", {2, 2}, {1, 0}, {1.0, 0}, {0, 0}, {0, 2}, false},
        CrossfadeCase{"half_of_this_clip", {4, 1, 4}, {0, 1, 1}, {0, 2, 2}, {0, 0.5, 0.5}, {0, 3.5, 4.0}, true},
        CrossfadeCase{"negative_and_nan_are_cuts", {2, 2, 2}, {0, 1, 1}, {0, -1, NAN}, {0, 0, 0}, {0, 2, 4}, false},
        CrossfadeCase{"other_kinds_are_cuts", {2, 2}, {0, 2}, {0, 1}, {0, 0}, {0, 2}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReplayCase {
  const char* name;
  int style;
  double total;             // T of the one clip
  double placement_length;  // its duration on the timeline
  double copy_length;       // the slowed copy after it
  // (timeline start, timeline length, source start, source length) of each picture piece
  std::vector<std::array<double, 4>> pieces;
  std::vector<std::array<double, 3>> sounds;  // (at, length, source start)
};

class Replays : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(Replays, PlaceTheSlowedMomentByStyle) {
  // Position 10.0 in the range 8.0 to 14.0, 3.0 s at half speed:
  // r = 10.0, span 1.5, slowed to 3.0.
  const ReplayCase& c = GetParam();
  EditRequest edit = edit_of({clip_of(8, 6)});
  edit.replay = {0, 10.0, 3.0, 0.5, c.style};
  const CinematicTimeline t = lay_out_edit(edit);
  ASSERT_TRUE(t.two_track);
  ASSERT_EQ(t.placements.size(), 1u);
  EXPECT_DOUBLE_EQ(to_seconds(t.total), c.total);
  EXPECT_DOUBLE_EQ(to_seconds(t.placements[0].duration), c.placement_length);
  EXPECT_DOUBLE_EQ(to_seconds(t.placements[0].replay_timeline), c.copy_length);
  EXPECT_DOUBLE_EQ(to_seconds(t.placements[0].replay_source_start), 10.0);
  EXPECT_DOUBLE_EQ(to_seconds(t.placements[0].replay_source_span), 1.5);
  std::vector<std::array<double, 4>> pieces;
  for (const auto& p : t.pictures)
    pieces.push_back({to_seconds(p.at), to_seconds(p.length), to_seconds(p.source_start), to_seconds(p.source_length)});
  EXPECT_EQ(pieces, c.pieces);
  // The slowed piece has no entry among the sounds: inline, the sound stops at 2 and resumes at 5,
  // leaving the 3 s of slow motion silent.
  std::vector<std::array<double, 3>> sounds;
  for (const auto& s : t.sounds) sounds.push_back({to_seconds(s.at), to_seconds(s.length), to_seconds(s.source_start)});
  EXPECT_EQ(sounds, c.sounds);
  // A style other than 1 or 2 is laid out as style 0, and the message reports the style used, not
  // the one requested: 5 is written as 0.
  const int shown_style = c.style == 1 || c.style == 2 ? c.style : 0;
  ASSERT_EQ(t.messages.size(), 1u);
  EXPECT_EQ(t.messages[0], "Slomo replay placed: clip 0, source second 10.0s (window [8.0, 14.0)), span 1.5s → "
                           "3.0s of timeline at 0.5x, style " + std::to_string(shown_style) +
                           " (0=replay_after 1=inline 2=inline_repeat)");
}

INSTANTIATE_TEST_SUITE_P(
    Styles, Replays,
    ::testing::Values(
        ReplayCase{"after", 0, 9.0, 6.0, 3.0, {{0, 6, 8, 6}, {6, 3, 10, 1.5}}, {{0, 6, 8}}},
        ReplayCase{"inline", 1, 7.5, 7.5, 0.0, {{0, 2, 8, 2}, {2, 3, 10, 1.5}, {5, 2.5, 11.5, 2.5}},
                   {{0, 2, 8}, {5, 2.5, 11.5}}},
        ReplayCase{"inline_repeat", 2, 9.0, 9.0, 0.0, {{0, 2, 8, 2}, {2, 3, 10, 1.5}, {5, 4, 10, 4}},
                   {{0, 2, 8}, {5, 4, 10}}},
        ReplayCase{"unknown_style_plays_after", 5, 9.0, 6.0, 3.0, {{0, 6, 8, 6}, {6, 3, 10, 1.5}}, {{0, 6, 8}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A position before the trim-in is moved up to it, here from 5.0 to 8.0. Near or past the trim-out
// the replay is dropped instead: 13.95 still lies inside [8, 14) but leaves just 0.05 s of source.
// The total is then the plain 6 + 2 = 8, and a message tells why.
TEST(ReplayWindow, StartsAtTheTrimInAndIsSkippedNearTheTrimOut) {
  EditRequest early = edit_of({clip_of(8, 6)});
  early.replay = {0, 5.0, 1.0, 0.5, 0};
  const CinematicTimeline t = lay_out_edit(early);
  EXPECT_DOUBLE_EQ(to_seconds(t.placements[0].replay_source_start), 8.0);

  for (double position : {13.95, 20.0}) {
    EditRequest late = edit_of({clip_of(8, 6), clip_of(0, 2)});
    late.replay = {0, position, 1.0, 0.5, 1};
    const CinematicTimeline skipped = lay_out_edit(late);
    EXPECT_TRUE(skipped.two_track) << "a replay that is on keeps the two-track layout";
    EXPECT_DOUBLE_EQ(to_seconds(skipped.total), 8.0);
    EXPECT_EQ(skipped.pictures.size(), 2u);
    ASSERT_EQ(skipped.messages.size(), 1u);
    EXPECT_EQ(skipped.messages[0].rfind("Slomo replay skipped: exit SOURCE second ", 0), 0u);
    EXPECT_NE(skipped.messages[0].find("s is outside clip 0's trimmed source window [8.0, 14.0) — "),
              std::string::npos);
  }
}

// Covers a clip index past either end, a zero length, a NaN speed and a negative or infinite
// position. Unlike a replay skipped for its position, these requests count as no replay at all:
// the edit stays on one track and no message is left.
TEST(ReplayWindow, ArgumentsOutOfRangeTurnTheReplayOffSilently) {
  for (const ReplayRequest& r : {ReplayRequest{1, 10, 3, 0.5, 0}, ReplayRequest{-1, 10, 3, 0.5, 0},
                                 ReplayRequest{0, 10, 0, 0.5, 0}, ReplayRequest{0, 10, 3, NAN, 0},
                                 ReplayRequest{0, -1, 3, 0.5, 0}, ReplayRequest{0, INFINITY, 3, 0.5, 0}}) {
    EditRequest edit = edit_of({clip_of(8, 6)});
    edit.replay = r;
    const CinematicTimeline t = lay_out_edit(edit);
    EXPECT_FALSE(t.two_track);
    EXPECT_TRUE(t.messages.empty());
    EXPECT_DOUBLE_EQ(to_seconds(t.total), 6.0);
  }
}

// On two tracks the clip without a picture keeps its own placement, and the crossfade after it
// still overlaps it: the third clip starts at 2 + 3 - 0.5 = 4.5. On one track it gets no
// placement, yet its 3 s stay in the timing, so the next picture starts at 5 rather than 2.
TEST(ClipWithoutPicture, HoldsItsPlaceWithSoundOnly) {
  EditRequest edit = edit_of({clip_of(0, 2), clip_of(0, 3, false), clip_of(0, 2)});
  ask_crossfades(edit, {0, 0, 0.5});
  const CinematicTimeline two = lay_out_edit(edit);
  EXPECT_EQ(starts_of(two), (std::vector<double>{0, 2, 4.5}));
  EXPECT_EQ(two.pictures.size(), 2u);
  EXPECT_EQ(two.sounds.size(), 3u);

  const CinematicTimeline one = lay_out_edit(edit_of({clip_of(0, 2), clip_of(0, 3, false), clip_of(0, 2)}));
  EXPECT_EQ(starts_of(one), (std::vector<double>{0, 5}));
  EXPECT_DOUBLE_EQ(to_seconds(one.total), 7.0);
}

// The content count includes the intro clips. bed_in is the end of the first clip after the intro,
// measured to its full length even where the next clip overlaps it. For {5, 8, 20, 4} with 1 s
// crossfades the starts are 0, 4, 11 and 30: bed_in is 4 + 8 = 12, the music ends where the outro
// starts, at 30, and the total is 34. An intro of 9 in two clips is cut to 1, leaving a content
// clip after it; an outro of 7 is cut to 2, which leaves no content and a music end of 0.
struct TimesCase {
  const char* name;
  std::vector<double> durations;
  int intro, outro;
  double crossfade;  // into every clip after the first; 0: one track
  double total, music_end, bed_in, last_content_start;
  int content_count, outro_count;
};

class DerivedTimes : public ::testing::TestWithParam<TimesCase> {};

TEST_P(DerivedTimes, FollowTheIntroContentAndOutro) {
  const TimesCase& c = GetParam();
  std::vector<ClipFacts> clips;
  for (double d : c.durations) clips.push_back(clip_of(0, d));
  EditRequest edit = edit_of(clips);
  edit.intro_count = c.intro;
  edit.outro_count = c.outro;
  if (c.crossfade > 0) ask_crossfades(edit, std::vector<double>(clips.size(), c.crossfade));
  const CinematicTimeline t = lay_out_edit(edit);
  EXPECT_DOUBLE_EQ(to_seconds(t.total), c.total);
  EXPECT_DOUBLE_EQ(to_seconds(t.music_end), c.music_end);
  EXPECT_DOUBLE_EQ(to_seconds(t.bed_in), c.bed_in);
  EXPECT_DOUBLE_EQ(to_seconds(t.last_content_start), c.last_content_start);
  EXPECT_EQ(t.content_count, c.content_count);
  EXPECT_EQ(t.outro_count, c.outro_count);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DerivedTimes,
    ::testing::Values(
        TimesCase{"intro_one_no_outro", {5, 8, 20}, 1, 0, 0, 33, 33, 13, 13, 3, 0},
        TimesCase{"with_outro", {5, 8, 20, 4}, 1, 1, 0, 37, 33, 13, 13, 3, 1},
        TimesCase{"intro_clamped_below_content", {5, 8}, 9, 0, 0, 13, 13, 13, 5, 2, 0},
        TimesCase{"outro_clamped_to_count", {5, 8}, 0, 7, 0, 13, 0, 5, 0, 0, 2},
        TimesCase{"single_clip", {6}, 0, 0, 0, 6, 6, 6, 0, 1, 0},
        TimesCase{"two_track_with_outro", {5, 8, 20, 4}, 1, 1, 1, 34, 30, 12, 11, 3, 1},
        TimesCase{"two_track_no_outro", {5, 8, 20}, 0, 0, 1, 31, 31, 5, 11, 3, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The expected values assume a 1920 × 1080 frame. The scale is the larger of the two ratios, so
// the picture covers the frame, and the shift centres the overflow. For 1440 × 1080 the scale is
// 1920 / 1440 = 1.33333, the height becomes 1440, and (1080 - 1440) / 2 = -180. An odd number of
// quarter turns swaps the sides first: 1080 × 1920 scales by 1.77778 to a height of 3413.33,
// giving a shift of -1166.67.
struct FillCase {
  const char* name;
  double width, height;
  int quarter_turns;
  double scale, shift_x, shift_y;
};

class AspectFills : public ::testing::TestWithParam<FillCase> {};

TEST_P(AspectFills, CoverTheFrameCentred) {
  const FillCase& c = GetParam();
  ClipPlacement p;
  p.width = c.width;
  p.height = c.height;
  p.quarter_turns = c.quarter_turns;
  const AspectFill fill = aspect_fill(p);
  EXPECT_NEAR(fill.scale, c.scale, 1e-4);
  EXPECT_NEAR(fill.shift_x, c.shift_x, 1e-2);
  EXPECT_NEAR(fill.shift_y, c.shift_y, 1e-2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AspectFills,
    ::testing::Values(FillCase{"full_hd", 1920, 1080, 0, 1, 0, 0},
                      FillCase{"uhd", 3840, 2160, 0, 0.5, 0, 0},
                      FillCase{"four_by_three", 1440, 1080, 0, 1.33333, 0, -180},
                      FillCase{"quarter_turned", 1920, 1080, 1, 1.77778, 0, -1166.67},
                      FillCase{"three_quarter_turned", 1920, 1080, 3, 1.77778, 0, -1166.67}),
    [](const auto& info) { return std::string(info.param.name); });

struct Span {
  double start, end;
  int layers;
  double top_opacity_at_start, top_opacity_at_end;  // of the top layer (end: just before)
};

std::vector<Span> spans_of(const CinematicTimeline& t) {
  std::vector<Span> spans;
  for (const auto& i : picture_instructions(t)) {
    const PictureLayer& top = i.layers.front();
    spans.push_back({to_seconds(i.start), to_seconds(i.end), static_cast<int>(i.layers.size()),
                     top.opacity_at(i.start), top.opacity_at(i.end - MediaTime{1})});
  }
  return spans;
}

void expect_spans(const std::vector<Span>& actual, const std::vector<Span>& expected) {
  // Stops here on a different count, since the loop indexes both lists by the same number.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_DOUBLE_EQ(actual[i].start, expected[i].start) << "instruction " << i;
    EXPECT_DOUBLE_EQ(actual[i].end, expected[i].end) << "instruction " << i;
    EXPECT_EQ(actual[i].layers, expected[i].layers) << "instruction " << i;
    EXPECT_NEAR(actual[i].top_opacity_at_start, expected[i].top_opacity_at_start, 0.01) << "instruction " << i;
    EXPECT_NEAR(actual[i].top_opacity_at_end, expected[i].top_opacity_at_end, 0.01) << "instruction " << i;
  }
}

TEST(PictureInstructions, CrossfadeBodiesAndTheClosingFade) {
  // Clips of 3, 4 and 3 s with a 1 s crossfade into the second: the
  // dissolve over [2, 3), the last clip's last 2 s fade to black.
  EditRequest edit = edit_of({clip_of(0, 3), clip_of(0, 4), clip_of(0, 3)});
  edit.transition_kinds = {0, 1, 0};
  edit.transition_durations = {0, 1, 0};
  const CinematicTimeline t = lay_out_edit(edit);
  expect_spans(spans_of(t), {{0, 2, 1, 1, 1}, {2, 3, 2, 0, 1}, {3, 6, 1, 1, 1}, {6, 9, 1, 1, 0}});
  const auto instructions = picture_instructions(t);
  // During the dissolve the incoming clip lies on top and rises from 0 to 1 over the outgoing one;
  // the two sit on different tracks because they overlap in time.
  EXPECT_EQ(instructions[1].layers[0].placement, 1);
  EXPECT_EQ(instructions[1].layers[1].placement, 0);
  EXPECT_EQ(instructions[1].layers[1].track, 0);
  EXPECT_EQ(instructions[1].layers[0].track, 1);
  // The closing fade runs over [7, 9], inside the instruction [6, 9), so the opacity holds at 1
  // until 7 and is half way down at 8.
  EXPECT_NEAR(instructions[3].layers[0].opacity_at(sec(7)), 1.0, 1e-9);
  EXPECT_NEAR(instructions[3].layers[0].opacity_at(sec(8)), 0.5, 1e-9);
}

// A two-second fade would begin at 5.5, inside the clip before the copy. The ramp is limited to
// the copy's 1.5 s instead, so the clip stays at full opacity up to 6.
TEST(PictureInstructions, SlowedCopyFadesOverItsOwnLengthWhenShorterThanTwoSeconds) {
  EditRequest edit = edit_of({clip_of(8, 6)});
  edit.replay = {0, 10.0, 1.5, 0.5, 0};  // 0.75 s slowed to 1.5 s after the clip
  const CinematicTimeline t = lay_out_edit(edit);
  expect_spans(spans_of(t), {{0, 6, 1, 1, 1}, {6, 7.5, 1, 1, 0}});
}

// Without an outro the last clip would fade to black; with one, the opacity holds at 1 to the very
// end. Both layouts are checked: one track first, then two tracks, where the 1 s crossfade brings
// the end to 3 + 3 - 1 = 5.
TEST(PictureInstructions, OutroClipsKeepThePictureUp) {
  EditRequest edit = edit_of({clip_of(0, 3), clip_of(0, 3)});
  edit.outro_count = 1;
  expect_spans(spans_of(lay_out_edit(edit)), {{0, 3, 1, 1, 1}, {3, 6, 1, 1, 1}});
  edit.transition_kinds = {0, 1};
  edit.transition_durations = {0, 1};
  expect_spans(spans_of(lay_out_edit(edit)), {{0, 2, 1, 1, 1}, {2, 3, 2, 0, 1}, {3, 5, 1, 1, 1}});
}

TEST(PictureInstructions, OneTrackFadesTheLastClipOverItsLastTwoSeconds) {
  expect_spans(spans_of(lay_out_edit(edit_of({clip_of(0, 3), clip_of(0, 5)}))),
               {{0, 3, 1, 1, 1}, {3, 8, 1, 1, 0}});
  // The last clip runs from 3 to 4, so its ramp starts with it at 3 and doesn't reach back to 2
  // into the clip before.
  const auto short_last = picture_instructions(lay_out_edit(edit_of({clip_of(0, 3), clip_of(0, 1)})));
  ASSERT_TRUE(short_last[1].layers[0].ramp);
  EXPECT_DOUBLE_EQ(to_seconds(short_last[1].layers[0].ramp->start), 3.0);
}

}  // namespace
}  // namespace sorvane::engine
