// Progress and cancel of a running export, through the C entry points.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "media_fixture.h"
#include "sorvane_engine.h"

namespace sorvane::engine::test {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The callback is a plain C function, so each test's observer is reached
// through one pointer set for the test's duration.
struct ProgressLog {
  std::mutex mutex;
  std::vector<std::pair<float, Clock::time_point>> reports;
  std::function<void(float)> on_report;
};
ProgressLog* g_log = nullptr;

void record_progress(float fraction) {
  std::function<void(float)> hook;
  {
    std::lock_guard lock(g_log->mutex);
    g_log->reports.emplace_back(fraction, Clock::now());
    hook = g_log->on_report;
  }
  if (hook) hook(fraction);
}

class ExportControl : public ::testing::Test {
 protected:
  void SetUp() override { g_log = &log_; }
  void TearDown() override { g_log = nullptr; }
  std::string folder() {
    return scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // Long enough that reports come while it runs.
  static std::string long_clip() { return clip({.id = 1, .seconds = 8, .fps = 30, .width = 640, .height = 480}); }
  ProgressLog log_;
};

TEST_F(ExportControl, ProgressRisesEveryTenthOfASecondAndEndsWithOneExactlyOnce) {
  const std::string input = long_clip();
  const std::string output = folder() + "/out.mp4";
  const auto started = Clock::now();
  ASSERT_EQ(native_export_video(input.c_str(), output.c_str(), 0.0, 6.0, false, record_progress), 0);
  const auto returned = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  std::lock_guard lock(log_.mutex);
  const auto& r = log_.reports;
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(r.back().first, 1.0f);
  EXPECT_LE(r.back().second, returned) << "a report came after the call returned";
  // Reports run from the start of the export (after the sources are open).
  EXPECT_EQ(r.front().first, 0.0f);
  EXPECT_GE(r.front().second, started);
  auto previous_time = r.front().second;
  float previous = 0.0f;
  for (size_t i = 1; i < r.size(); ++i) {
    EXPECT_GE(r[i].first, previous) << "report " << i << " went backwards";
    if (i + 1 < r.size()) {
      EXPECT_LT(r[i].first, 1.0f) << "1.0 before completion";
    }
    // Generous: a loaded test machine may delay one report, but a reporter
    // tied to the encode loop would leave gaps of whole seconds.
    EXPECT_LE(r[i].second - previous_time, std::chrono::milliseconds(1500)) << "gap before report " << i;
    previous = r[i].first;
    previous_time = r[i].second;
  }
  const auto span = r.back().second - r.front().second;
  EXPECT_GE(r.size(), static_cast<size_t>(span / std::chrono::milliseconds(400)))
      << "reports came much less often than every tenth of a second";
}

TEST_F(ExportControl, CancelMidRenderReturnsTheCancelCodeAndLeavesNoFile) {
  const std::string dir = folder();
  const std::string input = long_clip();
  const std::string output = dir + "/out.mp4";
  std::atomic<bool> answered{false};
  log_.on_report = [&](float fraction) {
    if (fraction > 0.0f && !answered.exchange(true)) {
      EXPECT_TRUE(native_cancel_export());
    }
  };
  const char* paths[] = {input.c_str(), input.c_str()};
  const double starts[] = {0.0, 1.0};
  const double durations[] = {4.0, 4.0};

  EXPECT_EQ(native_render_sequence(paths, starts, durations, 2, output.c_str(), false, record_progress), -5);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(folder_entries(dir).empty()) << "neither the output nor a temporary file stays";
  std::lock_guard lock(log_.mutex);
  for (const auto& report : log_.reports) EXPECT_LT(report.first, 1.0f);
  EXPECT_FALSE(native_cancel_export()) << "the cancelled export is no longer registered";
}

TEST_F(ExportControl, CancelWithNothingRunningAnswersFalse) { EXPECT_FALSE(native_cancel_export()); }

TEST_F(ExportControl, CancelReachesTheRenderAfterAReelStartedLaterHasFinished) {
  // The render waits in its first report until the later, shorter export
  // has finished; only then is the cancel sent.
  const std::string dir = folder();
  const std::string render_input = long_clip();
  const std::string reel_input = clip({.id = 2, .seconds = 2});
  std::mutex mutex;
  std::condition_variable changed;
  bool render_running = false, reel_done = false;
  log_.on_report = [&](float) {
    std::unique_lock lock(mutex);
    if (render_running) return;
    render_running = true;
    changed.notify_all();
    changed.wait(lock, [&] { return reel_done; });
  };

  int32_t render_code = 0;
  std::thread render([&] {
    const std::string output = dir + "/render.mp4";
    render_code = native_export_video(render_input.c_str(), output.c_str(), 0.0, 6.0, false,
                                      record_progress);
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return render_running; });
  }
  const std::string reel_output = dir + "/reel.mp4";
  EXPECT_EQ(native_export_video(reel_input.c_str(), reel_output.c_str(), 0.0, 1.0, false, nullptr), 0);
  const bool reached = native_cancel_export();
  {
    std::lock_guard lock(mutex);
    reel_done = true;
  }
  changed.notify_all();
  render.join();

  EXPECT_TRUE(reached);
  EXPECT_EQ(render_code, -4);
  EXPECT_FALSE(fs::exists(dir + "/render.mp4"));
  EXPECT_TRUE(fs::exists(reel_output));
}

}  // namespace
}  // namespace sorvane::engine::test
