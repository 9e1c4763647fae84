// What each render operation hands the engine, argument by argument, and
// what never reaches it.
#include <functional>
#include <string>

#include "native/render_operations.h"
#include "tests/native/fake_engine_fixture.h"

namespace sorvane::native::testing {
namespace {

using namespace std::string_literals;
using fake::Entry;

// Each clip is a path with its start and end in seconds. Starts (0, 12.5, 0) and ends (3, 20, 4)
// differ for every clip, so swapping the two arrays would fail the checks below.
const std::vector<ClipInfo> kClips{
    {"/clips/intro.mp4", 0.0, 3.0}, {"/clips/exit.mp4", 12.5, 20.0}, {"/clips/outro.mp4", 0.0, 4.0}};

// A render with every cinematic directive in use.
MusicRender full_render() {
  // The single real numbers set here all differ, so one that arrives in another's place is
  // noticed. Tests that need something else change a copy of this render.
  MusicRender render;
  render.clips = kClips;
  render.intro_clip_count = 1;
  render.outro_clip_count = 1;
  render.music_path = "/music/bed.mp3";
  render.output_path = "/renders/jump.mp4";
  render.music_start_offset = 8.25;
  render.music_fade_out_at = 24.0;
  render.use_hevc = true;
  render.canopy_start_secs = 15.0;
  render.canopy_end_secs = 19.5;
  render.ending_style = 1;
  render.songs = SongPlan{{"/music/a.mp3", "/music/b.mp3"}, {0.0, 11.0}};
  render.transitions = std::vector<TransitionEntry>{{0.0, 0}, {0.4, 1}, {0.6, 1}};
  render.replay = ReplayParams{2.5, 1.5, 0.25, 1, 2};
  render.duck_intro = true;
  return render;
}

// Arguments 13 to 26 of the music render, starting at `at` (0-based).
void expect_cinematic_arguments(const fake::Call& call, size_t at) {
  // `at` is 12 for the music render and 17 for the branded one, which puts five branding values
  // before its callback. Keeping the offsets relative lets both tests share one description of
  // this block.
  EXPECT_EQ(call.real(at + 0), 15.0);
  EXPECT_EQ(call.real(at + 1), 19.5);
  EXPECT_EQ(call.integer(at + 2), 1);
  EXPECT_EQ(call.texts(at + 3), (fake::TextArray{{"/music/a.mp3"s, "/music/b.mp3"s}}));
  EXPECT_EQ(call.reals(at + 4), (fake::RealArray{{0.0, 11.0}}));
  // The number of songs travels as its own argument after the two arrays, which carry no length
  // across the call.
  EXPECT_EQ(call.integer(at + 5), 2);
  // Kinds go before durations here, although a TransitionEntry holds the duration first. One entry
  // is sent per clip, including the plain cut of the first.
  EXPECT_EQ(call.integers(at + 6), (fake::IntArray{{0, 1, 1}}));
  EXPECT_EQ(call.reals(at + 7), (fake::RealArray{{0.0, 0.4, 0.6}}));
  // The clip index leads the replay values and the style closes them, with the duck_intro flag in
  // between. ReplayParams holds its index fourth, so its fields cannot be passed on in their own
  // order.
  EXPECT_EQ(call.integer(at + 8), 1);
  EXPECT_EQ(call.real(at + 9), 2.5);
  EXPECT_EQ(call.real(at + 10), 1.5);
  EXPECT_EQ(call.real(at + 11), 0.25);
  EXPECT_TRUE(call.flag(at + 12));
  EXPECT_EQ(call.integer(at + 13), 2);
}

// Checks the eleven arguments, 0 to 10, that the music and branded renders have in common. The
// clip list is taken apart into three parallel arrays of paths, starts and ends, followed by their
// shared length, 3, and then by the intro and outro counts.
void expect_leading_arguments(const fake::Call& call) {
  EXPECT_EQ(call.texts(0),
            (fake::TextArray{{"/clips/intro.mp4"s, "/clips/exit.mp4"s, "/clips/outro.mp4"s}}));
  EXPECT_EQ(call.reals(1), (fake::RealArray{{0.0, 12.5, 0.0}}));
  EXPECT_EQ(call.reals(2), (fake::RealArray{{3.0, 20.0, 4.0}}));
  EXPECT_EQ(call.integer(3), 3);
  EXPECT_EQ(call.integer(4), 1);
  EXPECT_EQ(call.integer(5), 1);
  EXPECT_EQ(call.text(6), "/music/bed.mp3"s);
  EXPECT_EQ(call.real(7), 8.25);
  EXPECT_EQ(call.real(8), 24.0);
  EXPECT_EQ(call.text(9), "/renders/jump.mp4"s);
  EXPECT_TRUE(call.flag(10));
}

using RenderCalls = FakeEngineTest;

TEST_F(RenderCalls, MusicRenderSendsItsTwentySixArgumentsInOrder) {
  ASSERT_TRUE(render_sequence_with_music(full_render()).has_value());
  const fake::Call call = fake::only_call(Entry::render_sequence_with_music);
  // The size is asserted before any argument is read by position. The total is 11 leading
  // arguments, the callback at 11 and 14 cinematic ones from 12, which makes 26.
  ASSERT_EQ(call.args.size(), 26u);
  expect_leading_arguments(call);
  EXPECT_TRUE(call.has_callback(11));
  expect_cinematic_arguments(call, 12);
}

TEST_F(RenderCalls, BrandedRenderSendsItsThirtyOneArgumentsInOrder) {
  BrandingInfo branding{"/logos/dz.png", "Ana Ruiz", "Skydive Sorvane", "2026-06-01", 0.0};
  ASSERT_TRUE(render_sequence_branded(full_render(), branding).has_value());
  const fake::Call call = fake::only_call(Entry::render_sequence_branded);
  // Five branding values sit at 11 to 15 and push the callback to 16 and the cinematic block to
  // 17, so 11 + 5 + 1 + 14 gives 31.
  ASSERT_EQ(call.args.size(), 31u);
  expect_leading_arguments(call);
  EXPECT_EQ(call.text(11), "/logos/dz.png"s);
  EXPECT_EQ(call.text(12), "Ana Ruiz"s);
  EXPECT_EQ(call.text(13), "Skydive Sorvane"s);
  EXPECT_EQ(call.text(14), "2026-06-01"s);
  EXPECT_EQ(call.address(15).value, 0.0);
  EXPECT_TRUE(call.has_callback(16));
  expect_cinematic_arguments(call, 17);
}

TEST_F(RenderCalls, BrandingTextsThatCannotCrossAreSentAsAbsent) {
  // A zero byte inside a branding text drops that text but not the render, unlike one in a path,
  // which refuses the whole operation (see RenderRefusals). The name arrives exactly as a missing
  // one does, and the neighbouring "DZ" keeps its place.
  BrandingInfo branding{std::nullopt, "Ana\0Ruiz"s, "DZ", std::nullopt, 0.0};
  ASSERT_TRUE(render_sequence_branded(full_render(), branding).has_value());
  const fake::Call call = fake::only_call(Entry::render_sequence_branded);
  EXPECT_EQ(call.text(11), std::nullopt);
  EXPECT_EQ(call.text(12), std::nullopt);
  EXPECT_EQ(call.text(13), "DZ"s);
  EXPECT_EQ(call.text(14), std::nullopt);
}

TEST_F(RenderCalls, WithoutDirectivesTheMusicRenderSendsNullArraysAndNoReplay) {
  MusicRender plain = full_render();
  // Only the start is removed. The end is still 19.5, but half a window is no window, so both
  // positions are expected to be -1.0.
  plain.canopy_start_secs = std::nullopt;
  // A single song has nothing to switch to, so both song arrays go out as null with a count of 0.
  plain.songs = SongPlan{{"/music/a.mp3"}, {0.0}};
  plain.transitions = std::vector<TransitionEntry>{{0.5, 0}, {0.5, 0}, {0.5, 0}};
  plain.replay = ReplayParams{1.0, 1.0, 1.0, 3, 0};  // past the last clip
  ASSERT_TRUE(render_sequence_with_music(plain).has_value());
  const fake::Call call = fake::only_call(Entry::render_sequence_with_music);
  EXPECT_EQ(call.real(12), -1.0);
  EXPECT_EQ(call.real(13), -1.0);
  EXPECT_EQ(call.texts(15), std::nullopt);
  EXPECT_EQ(call.reals(16), std::nullopt);
  EXPECT_EQ(call.integer(17), 0);
  EXPECT_EQ(call.integers(18), std::nullopt);
  EXPECT_EQ(call.reals(19), std::nullopt);
  // No replay is marked by index -1, because 0 would name the first clip. The times, speed and
  // style that go with it are all zero.
  EXPECT_EQ(call.integer(20), -1);
  EXPECT_EQ(call.real(21), 0.0);
  EXPECT_EQ(call.real(22), 0.0);
  EXPECT_EQ(call.real(23), 0.0);
  EXPECT_EQ(call.integer(25), 0);
}

// Four operations run in one test, each read back through its own entry. The argument order
// differs between them: the output path comes second for the single-clip export but last of the
// checked arguments in the two vertical renders.
TEST_F(RenderCalls, SingleClipPlainAndVerticalRendersSendTheirArgumentsInOrder) {
  ASSERT_TRUE(export_video("/clips/a.mp4", "/r/a.mp4", 1.5, 6.0, true).has_value());
  const fake::Call exported = fake::only_call(Entry::export_video);
  EXPECT_EQ(exported.text(0), "/clips/a.mp4"s);
  EXPECT_EQ(exported.text(1), "/r/a.mp4"s);
  EXPECT_EQ(exported.real(2), 1.5);
  EXPECT_EQ(exported.real(3), 6.0);
  EXPECT_TRUE(exported.flag(4));

  ASSERT_TRUE(render_sequence(kClips, "/r/s.mp4", false).has_value());
  const fake::Call sequence = fake::only_call(Entry::render_sequence);
  EXPECT_EQ(sequence.reals(2), (fake::RealArray{{3.0, 20.0, 4.0}}));
  EXPECT_EQ(sequence.integer(3), 3);
  EXPECT_EQ(sequence.text(4), "/r/s.mp4"s);
  EXPECT_FALSE(sequence.flag(5));

  // The order changes on the way: the caller gives input, music, output and then the numbers,
  // while the engine receives input, start, end, music, offset and output. The offset of -1.0 is
  // passed on unchanged.
  ASSERT_TRUE(render_vertical_reel("/clips/a.mp4", "/m.mp3"s, "/r/v.mp4", 2.0, 9.0, -1.0));
  const fake::Call reel = fake::only_call(Entry::render_vertical_reel);
  EXPECT_EQ(reel.text(0), "/clips/a.mp4"s);
  EXPECT_EQ(reel.real(1), 2.0);
  EXPECT_EQ(reel.real(2), 9.0);
  EXPECT_EQ(reel.text(3), "/m.mp3"s);
  EXPECT_EQ(reel.real(4), -1.0);
  EXPECT_EQ(reel.text(5), "/r/v.mp4"s);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The crop centres go through the same clean-up as a single centre: 1.7 becomes 1.0, -0.2
  // becomes 0.0 and NaN becomes 0.5. Missing music is sent as an absent text and does not stop the
  // render.
  ASSERT_TRUE(render_vertical_sequence(kClips, {1.7, -0.2, nan}, std::nullopt, "/r/w.mp4", 3.0));
  const fake::Call vertical = fake::only_call(Entry::render_vertical_sequence);
  EXPECT_EQ(vertical.reals(3), (fake::RealArray{{1.0, 0.0, 0.5}}));
  EXPECT_EQ(vertical.integer(4), 3);
  EXPECT_EQ(vertical.text(5), std::nullopt);
  EXPECT_EQ(vertical.real(6), 3.0);
  EXPECT_EQ(vertical.text(7), "/r/w.mp4"s);
}

// Refusals: the operation answers the text and the engine is never called.
struct Refusal {
  // Becomes part of the generated test name, so it has to be unique in the table and made of
  // letters, digits and underscores.
  std::string name;
  // Stored as a function so that the operation runs inside the test body, after the fixture is set
  // up, and not while the table is being built.
  std::function<Status()> run;
  std::string text;
};

// GoogleTest finds this overload by argument lookup and prints the case name; without it a failure
// would show the raw bytes of the struct.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

// Positions count from 0. "/clips/", "/render" and "/music/" are all seven characters long, so a
// zero byte right after any of them is at 7 and one text fits most rows.
const std::string kNulAt7 = "nul byte found in provided data at position: 7";

// Starts from a render that is valid in every part and applies a single change, so a refusal can
// only come from that change.
MusicRender with(std::function<void(MusicRender&)> change) {
  MusicRender render = full_render();
  change(render);
  return render;
}

class RenderRefusals : public FakeEngineTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RenderRefusals, NeverReachTheEngine) {
  // Asking for the error requires the operation to have failed. The empty call list then shows
  // that the check came before the engine call, not after it.
  EXPECT_EQ(GetParam().run().error(), GetParam().text);
  EXPECT_TRUE(fake::calls().empty());
}

// Two of the clips are bad, with zero bytes at 7 and at 2. The expected text names 7, which pins
// that clips are checked in order and the first bad one is reported.
const std::vector<ClipInfo> kNulClip{{"/clips/a.mp4", 0, 1}, {"/clips/\0b.mp4"s, 0, 1},
                                     {"/c\0.mp4"s, 0, 1}};

// Several rows carry a second fault to fix the order of the checks. An empty clip list wins over a
// bad output path, and a bad clip (7) over a bad output (4). For the reel, the output (7) is
// reported before the music (2), and for the vertical sequence a wrong number of crop centres
// comes before the bad clips. Reordering the checks in an operation changes the text a caller
// sees.
INSTANTIATE_TEST_SUITE_P(
    AllRenders, RenderRefusals,
    ::testing::Values(
        Refusal{"export_input", [] { return export_video("/clips/\0a.mp4"s, "/r/o.mp4", 0, 1, 0); },
                kNulAt7},
        Refusal{"export_output", [] { return export_video("/a.mp4", "/render\0.mp4"s, 0, 1, 0); },
                kNulAt7},
        Refusal{"sequence_empty", [] { return render_sequence({}, "/r/o\0"s, false); },
                "No clips to render"},
        Refusal{"sequence_clip", [] { return render_sequence(kNulClip, "/r/o\0.mp4"s, false); },
                "Invalid clip path: " + kNulAt7},
        Refusal{"sequence_output", [] { return render_sequence(kClips, "/render\0.mp4"s, 0); },
                kNulAt7},
        Refusal{"music_empty",
                [] { return render_sequence_with_music(with([](auto& r) { r.clips.clear(); })); },
                "No clips to render"},
        Refusal{"music_clip",
                [] { return render_sequence_with_music(with([](auto& r) { r.clips = kNulClip; })); },
                "Invalid clip path: " + kNulAt7},
        Refusal{"music_music",
                [] {
                  // "/music" has only six characters, so the position is 6 here; it shows that the
                  // number is worked out from the path.
                  return render_sequence_with_music(
                      with([](auto& r) { r.music_path = "/music\0.mp3"s; }));
                },
                "nul byte found in provided data at position: 6"},
        Refusal{"music_output",
                [] {
                  return render_sequence_with_music(
                      with([](auto& r) { r.output_path = "/render\0.mp4"s; }));
                },
                kNulAt7},
        Refusal{"branded_music",
                [] {
                  // The branding is left at its defaults; the music path is refused just as in the
                  // plain music render.
                  return render_sequence_branded(
                      with([](auto& r) { r.music_path = "/music/\0"s; }), BrandingInfo{});
                },
                kNulAt7},
        Refusal{"reel_input",
                [] { return render_vertical_reel("/clips/\0"s, std::nullopt, "/o", 0, 1, 0); },
                kNulAt7},
        Refusal{"reel_output_before_music",
                [] { return render_vertical_reel("/a", "/m\0"s, "/render\0"s, 0, 1, 0); },
                kNulAt7},
        Refusal{"reel_music",
                [] { return render_vertical_reel("/a", "/music/\0"s, "/o", 0, 1, 0); }, kNulAt7},
        Refusal{"vertical_empty",
                [] { return render_vertical_sequence({}, {}, std::nullopt, "/o", 0); },
                "No clips to render"},
        Refusal{"vertical_centres",
                [] { return render_vertical_sequence(kNulClip, {0.5}, std::nullopt, "/o", 0); },
                "crop_centers_x has 1 entries for 3 clips"},
        Refusal{"vertical_clip",
                [] {
                  // Three centres for three clips get past the count check, so the clip paths are
                  // examined next. The output has a zero byte too, at 2, but the clip is reported
                  // first.
                  return render_vertical_sequence(kNulClip, {0.5, 0.5, 0.5}, std::nullopt,
                                                  "/o\0"s, 0);
                },
                "Invalid clip path: " + kNulAt7},
        Refusal{"vertical_music",
                [] {
                  // Clips and centres are valid here, which lets the checks get as far as the
                  // music path.
                  return render_vertical_sequence(kClips, {0.5, 0.5, 0.5}, "/music/\0"s, "/o",
                                                  0);
                },
                kNulAt7}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

}  // namespace
}  // namespace sorvane::native::testing
