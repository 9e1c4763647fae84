// The fake's own promises that render-job tests rely on: a held render can
// be cancelled, and a cancel with nothing running finds nothing.
#include <thread>

#include "sorvane_engine.h"
#include "tests/native/fake_engine_fixture.h"

namespace sorvane::native::testing {
namespace {

using FakeEngine = FakeEngineTest;

// The cancel must wait until the render is really held; sent earlier, it could find nothing
// running, as the first check shows. code is written by the render thread and read only after
// join, so the two do not race.
TEST_F(FakeEngine, CancelReachesTheHeldRenderOnly) {
  EXPECT_FALSE(native_cancel_export());
  fake::hold_renders();
  int32_t code = 0;
  std::thread render([&] { code = native_export_video("/a", "/b", 0, 1, false, nullptr); });
  ASSERT_TRUE(fake::wait_for_held_renders());
  EXPECT_TRUE(native_cancel_export());
  render.join();
  EXPECT_EQ(code, fake::cancellation_code(fake::Entry::export_video));
  EXPECT_FALSE(native_cancel_export());
}

// Two answers serve three calls: -1, then 0, then 0 again.
TEST_F(FakeEngine, ScriptedAnswersAreUsedInOrderAndTheLastOneSticks) {
  fake::script(fake::Entry::generate_thumbnail,
               {fake::Answer::with_code(-1), fake::Answer::with_code(0)});
  EXPECT_EQ(native_generate_thumbnail("/a", "/b", 1, 320), -1);
  EXPECT_EQ(native_generate_thumbnail("/a", "/b", 1, 320), 0);
  EXPECT_EQ(native_generate_thumbnail("/a", "/b", 1, 320), 0);
}

// The second free of text and the free of a local array make the two bad frees. The null pointer
// counts as neither good nor bad, so the good count stays at 1.
TEST_F(FakeEngine, FreeingAStrangeOrFreedPointerIsCountedNotDone) {
  fake::script(fake::Entry::get_video_metadata_json, fake::Answer::with_text("{}"));
  char* text = native_get_video_metadata_json("/a");
  native_free_string(text);
  native_free_string(text);
  char local[] = "x";
  native_free_string(local);
  native_free_string(nullptr);
  EXPECT_EQ(fake::strings_freed(), 1);
  EXPECT_EQ(fake::bad_frees(), 2);
}

}  // namespace
}  // namespace sorvane::native::testing
