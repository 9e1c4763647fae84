// The editor in the window `main` on a virtual display, against the real
// core and the development service, on a generated H.264/AAC clip: the same
// walk as the Chromium test (tests/browser/editor_page_flow.js) — playback
// and its loop at OUT, the arrow keys, an IN drag, a WAV imported through
// the open dialog (answered by the test controls) and "Add to Queue" waiting
// for the verified copy.
#include "page_script.h"
#include "service_window.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>

namespace sorvane::host {
namespace {
namespace fs = std::filesystem;
using std::chrono::seconds;

// Seconds. The generated clip, the walk's arguments and the expected handle position all derive
// from this one value, so they change together.
constexpr double kDuration = 8;

// True only when ffmpeg exits with 0; a missing program counts as a failure as well. The text
// passes through a shell, so callers must quote their paths.
bool run_ffmpeg(const std::string& arguments) {
  return std::system(("ffmpeg -nostdin -v error -y " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

class EditorWindowTest : public testing::ServiceWindowTest {
 protected:
  EditorWindowTest() : ServiceWindowTest("editor_window") {}
  void SetUp() override {
    ServiceWindowTest::SetUp();
    fs::create_directories(base_ / "clips");
  }
};

TEST_F(EditorWindowTest, PlaysTrimsPicksMusicAndWaitsForTheVerifiedCopy) {
  const fs::path clip = base_ / "clips" / "jump.mp4";
  const fs::path wav = base_ / "clips" / "beat.wav";
  // Through int the text is "8"; the double itself would print as "8.000000".
  const std::string length = std::to_string(static_cast<int>(kDuration));
  // The 30 frames per second fix the size of one arrow-key step checked below, 1/30 s.
  if (!run_ffmpeg("-f lavfi -i testsrc2=size=320x180:rate=30:duration=" + length + " -f lavfi -i sine=frequency=440:duration=" +
                  length + " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest -movflags +faststart '" +
                  clip.string() + "'") ||
      !run_ffmpeg("-f lavfi -i sine=frequency=220:duration=20 -c:a pcm_s16le '" + wav.string() + "'")) {
    GTEST_SKIP() << "ffmpeg could not make the test media";
  }
  // Read from the source tree at run time; an empty result means there is no walk to run, so the
  // test stops there.
  const std::string flow = testing::read_file(fs::path(SORVANE_SOURCE_DIR) / "tests" / "browser" / "editor_page_flow.js");
  ASSERT_FALSE(flow.empty());

  ::setenv("SORVANE_HARNESS_TOKEN", service_.sign_in_demo_operator().c_str(), 1);
  // The token is set before the window is made, so that it is in place when the page signs in.
  testing::CoreWindow window(base_, /*test_controls=*/true);
  ASSERT_TRUE(window.loaded());
  WebKitWebView* view = window.view();

  // The page gives up after 30 s, inside the 40 s allowed outside, so a missing header comes back
  // as false and not as a script cut off.
  const testing::PageOutcome signed_in = testing::run_page_function(view, R"(
    const until = Date.now() + 30000;
    while (Date.now() < until) {
      if (document.querySelector('[data-screen="header"]')) return true;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return false;
  )", seconds(40));
  ASSERT_EQ(signed_in.value, "true") << "not signed in from the harness token";

  const nlohmann::json args = {{"clip", clip.string()}, {"wav", wav.string()}, {"duration", kDuration}};
  // JSON is a valid JavaScript literal, so the dumped arguments can stand in front of the script
  // as a constant.
  const testing::PageOutcome walked = testing::run_page_function(view, "const args = " + args.dump() + ";\n" + flow, seconds(150));
  // The order matters: only a walk that finished without an error leaves a value that can be
  // parsed as JSON.
  ASSERT_TRUE(walked.finished) << "the editor walk did not finish in time";
  ASSERT_EQ(walked.error, "");
  const auto seen = nlohmann::json::parse(walked.value);

  EXPECT_EQ(seen["queueWhileCopying"], (nlohmann::json{{"disabled", true}, {"title", "Copy into Sorvane must finish before rendering"}}));
  EXPECT_EQ(seen["mutedByKey"], true);
  EXPECT_EQ(seen["servicePreview"],
            (nlohmann::json{{"error", nullptr}, {"alert", nullptr}, {"playing", true}, {"source", true}}));
  EXPECT_EQ(seen["playing"], true);
  // IN stands at 2 here, so playback that has looped is found shortly after it.
  EXPECT_GE(seen["loopedTo"].get<double>(), 2.0);
  EXPECT_LT(seen["loopedTo"].get<double>(), 3.0);
  // From 3, one step right gives 3 + 1/30; two steps left from there give 3 - 1/30.
  EXPECT_NEAR(seen["afterRight"].get<double>(), 3 + 1.0 / 30, 1e-6);
  EXPECT_NEAR(seen["afterLeftLeft"].get<double>(), 3 - 1.0 / 30, 1e-6);
  EXPECT_EQ(seen["afterShiftLeft"].get<double>(), 2.0);
  EXPECT_NEAR(seen["playerAfterKeys"].get<double>(), 2.0, 0.05);
  EXPECT_EQ(seen["markersDuringDrag"].get<double>(), 2.0) << "the store keeps IN until the release";
  // The drag ends by pointer position, so the new IN is near 1 s and not exact, hence the wide
  // tolerance.
  EXPECT_NEAR(seen["trimInAfterDrag"].get<double>(), 1.0, 0.1);
  // The handle's place is a percentage of the clip: 1 s of 8 s is 100 / 8 = 12.5. `stod` reads the
  // leading number and leaves a unit after it alone.
  EXPECT_NEAR(std::stod(seen["handleLeft"].get<std::string>()), 100 / kDuration, 1.5);
  EXPECT_EQ(seen["trackName"], "beat");
  EXPECT_EQ(seen["selectedTrack"]["name"], "beat");
  // `rfind` with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(seen["selectedTrack"]["id"].get<std::string>().rfind("local_", 0), 0u);
  EXPECT_NE(seen["selectedTrack"]["file_url"].get<std::string>().find("/music/beat"), std::string::npos);
  EXPECT_GT(seen["selectedTrack"]["drop_time"].get<double>(), 0.0);
  EXPECT_EQ(seen["musicShown"].get<std::string>().rfind("beat", 0), 0u);
  EXPECT_EQ(seen["queueAfterCopy"], (nlohmann::json{{"disabled", false}, {"title", "Renders in background"}}));
}

}  // namespace
}  // namespace sorvane::host
