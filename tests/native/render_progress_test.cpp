/*
 * Checks how the fractions reported by the engine become the whole percentage that the rest of the
 * program reads from RENDER_PROGRESS. The conversion is tested alone first, then through real
 * operations against the fake engine. That counter is shared by all renders, so tests set it to 77
 * to prove that a new render clears it. Where a render has to be watched midway, it runs on a
 * second thread and is held in the engine while the test sends reports, and it must be joined
 * before its outcome is read.
 */
#include <cmath>
#include <limits>
#include <thread>

#include "native/render_operations.h"
#include "native/render_progress.h"
#include "tests/native/fake_engine_fixture.h"

namespace sorvane::native::testing {
namespace {

TEST(ProgressPercent, TruncatesAndSaturatesInSinglePrecision) {
  struct Case {
    float fraction;
    uint32_t percent;
  };
  // The fraction is multiplied by 100 and cut, not rounded, so 0.999 gives 99. Negative values and
  // NaN give 0. 5e7 would be 5,000,000,000 percent, more than 32 bits can hold, and stops at
  // 4294967295.
  const Case cases[] = {
      {0.0f, 0},
      {0.503f, 50},
      {0.999f, 99},
      {1.0f, 100},
      {1.2f, 120},  // no clamp to 100
      {-0.1f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {-std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::infinity(), 4294967295u},
      {5e7f, 4294967295u},
  };
  for (const Case& c : cases) EXPECT_EQ(progress_percent(c.fraction), c.percent) << c.fraction;
}

using RenderProgress = FakeEngineTest;

TEST_F(RenderProgress, EngineReportsReachTheCounterWhileTheRenderRuns) {
  RENDER_PROGRESS = 77;  // left by an earlier render
  // Holding has to be switched on before the thread starts, or the render could finish before the
  // test looks at the counter.
  fake::hold_renders();
  Status outcome = done();
  std::thread render([&] { outcome = render_sequence({{"/c/a.mp4", 0, 2}}, "/r/o.mp4", false); });
  ASSERT_TRUE(fake::wait_for_held_renders());
  EXPECT_EQ(RENDER_PROGRESS.load(), 0u) << "reset before the engine call";
  ASSERT_TRUE(fake::report_progress(0.25f));
  EXPECT_EQ(RENDER_PROGRESS.load(), 25u);
  ASSERT_TRUE(fake::report_progress(0.1f));
  EXPECT_EQ(RENDER_PROGRESS.load(), 10u) << "the last report wins";
  fake::release_renders();
  render.join();
  EXPECT_TRUE(outcome.has_value());
  EXPECT_EQ(RENDER_PROGRESS.load(), 100u) << "the engine's final 1.0";
}

TEST_F(RenderProgress, EveryRenderHandsTheCallbackAndResetsTheCounter) {
  const std::vector<ClipInfo> clips{{"/c/a.mp4", 0, 2}};
  MusicRender music;
  music.clips = clips;
  music.music_path = "/m.mp3";
  music.output_path = "/r/o.mp4";
  struct Case {
    fake::Entry entry;
    // The callback's position depends on how many arguments precede it, so each operation states
    // its own.
    size_t callback_at;
    std::function<Status()> run;
  };
  const Case cases[] = {
      {fake::Entry::export_video, 5, [] { return export_video("/c/a.mp4", "/o.mp4", 0, 1, 0); }},
      {fake::Entry::render_sequence, 6, [&] { return render_sequence(clips, "/o.mp4", 0); }},
      {fake::Entry::render_sequence_with_music, 11,
       [&] { return render_sequence_with_music(music); }},
      {fake::Entry::render_sequence_branded, 16,
       [&] { return render_sequence_branded(music, {}); }},
      {fake::Entry::render_vertical_reel, 6,
       [] { return render_vertical_reel("/c/a.mp4", std::nullopt, "/o.mp4", 0, 1, 0); }},
      {fake::Entry::render_vertical_sequence, 8,
       [&] { return render_vertical_sequence(clips, {0.5}, std::nullopt, "/o.mp4", 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fake::entry_name(c.entry));
    RENDER_PROGRESS = 77;
    fake::Answer failing = fake::Answer::with_code(-99);  // no final 1.0
    // 0.42 also depends on single precision: the nearest float is slightly below 0.42, but times
    // 100 it rounds to exactly 42. The same product in double stays just under 42 and would be cut
    // to 41.
    failing.progress = {0.42f};
    fake::script(c.entry, failing);
    EXPECT_FALSE(c.run().has_value());
    EXPECT_TRUE(fake::only_call(c.entry).has_callback(c.callback_at));
    EXPECT_EQ(RENDER_PROGRESS.load(), 42u);
  }
}

TEST_F(RenderProgress, ACancelledRenderAnswersCancelledAndKeepsTheLastReport) {
  fake::hold_renders();
  Status outcome = done();
  std::thread render([&] { outcome = export_video("/c/a.mp4", "/r/o.mp4", 0, 2, true); });
  ASSERT_TRUE(fake::wait_for_held_renders());
  fake::report_progress(0.6f);
  // Nothing releases the held render here; the cancel itself lets it return, so the join below
  // ends. It answers true because a render is running, which the wait above made certain.
  EXPECT_TRUE(cancel_export());
  render.join();
  ASSERT_FALSE(outcome.has_value());
  EXPECT_EQ(outcome.error(), "Export cancelled");
  EXPECT_EQ(RENDER_PROGRESS.load(), 60u);
  EXPECT_FALSE(cancel_export()) << "nothing runs any more";
}

}  // namespace
}  // namespace sorvane::native::testing
