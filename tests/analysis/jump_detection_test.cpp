// detect_from_telemetry on hand-made telemetry: cleaning, the early answer
// for too few samples, and the result fields both roads fill.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/jump_detection.h"
#include "log_capture.h"

namespace sorvane::analysis {
namespace {

VectorSample sample(double time, double magnitude) { return {{0, 0, magnitude}, time}; }

TEST(DetectFromTelemetry, TwoUsableSamplesGiveTheEarlyAnswer) {
  GpmfTelemetry t;
  t.accel_scale = 418;
  t.stream_names = {"ACCL", "GYRO"};
  t.accel = {sample(0, 9.8), sample(NAN, 9.8), sample(1, 9.8), {{}, 2.0}};
  t.gyro = {sample(0, 1)};
  const auto r = detect_from_telemetry(t, "clip.mp4");
  EXPECT_EQ(r.detection_method, "accelerometer");
  EXPECT_EQ(r.frames_analyzed, 2u);
  EXPECT_EQ(r.diagnostics.failure_reason, "Too few accelerometer samples (need > 2)");
  EXPECT_FALSE(r.diagnostics.scale_factor_used);
  EXPECT_FALSE(r.diagnostics.accel_range);
  EXPECT_EQ(r.diagnostics.streams_found, std::vector<std::string>({"ACCL", "GYRO"}));
  EXPECT_EQ(r.diagnostics.gyro_samples_count, 1u);
  EXPECT_EQ(r.diagnostics.video_duration, 0.0);
  EXPECT_EQ(r.diagnostics.search_start_time, 0.0);
  EXPECT_TRUE(r.diagnostics.gpmf_found);
}

TEST(DetectFromTelemetry, UnsortedAndBrokenSamplesAreCleanedFirst) {
  GpmfTelemetry t;
  t.accel_scale = 418;
  // 40 s at 9.8 m/s², written out of order with a broken sample between.
  for (int i = 400; i-- > 0;) t.accel.push_back(sample(i / 10.0, 9.8));
  t.accel.insert(t.accel.begin() + 7, VectorSample{{0, INFINITY, 0}, 3.0});
  t.cori = {{{1, 0, 0, 0}, 0.5}, {{0, 1, 0, 0}, 0.4}};
  testing::LogCapture log;
  const auto r = detect_from_telemetry(t, "GX010042.MP4");
  EXPECT_EQ(r.frames_analyzed, 400u);
  EXPECT_EQ(r.diagnostics.orientation_samples_count, 2u);
  EXPECT_DOUBLE_EQ(r.diagnostics.video_duration, 39.9);
  EXPECT_DOUBLE_EQ(r.diagnostics.search_start_time, 5.0);  // a tenth of 39.9, raised to 5
  EXPECT_EQ(r.diagnostics.scale_factor_used, 418.0);
  EXPECT_TRUE(log.contains("info SENSOR GX010042.MP4 — 40 1s windows over 39.9s (accel=400, gyro=0, "
                           "gravity=0, orientation=2)"));
  // Sorted, the two orientation samples lie in window 0 in time order.
  EXPECT_TRUE(log.contains("debug   0s: acc avg=9.8 min=9.8 max=9.8; gyro avg=0.00 max=0.00; orientΔ=1.41"));
  EXPECT_FALSE(r.exit_time);
  EXPECT_EQ(r.diagnostics.failure_reason,
            "No freefall exit detected — lowest avg accel was 9.8 m/s² (threshold: 5.0). Possible causes: "
            "not a freefall/skydive clip, SCAL factor wrong, or camera not recording accelerometer.");
  ASSERT_TRUE(r.diagnostics.accel_range);
  EXPECT_NEAR((*r.diagnostics.accel_range)[0], 9.8, 1e-9);
}

TEST(DetectFromTelemetry, FreefallWithoutAnExitNamesTheSearchStart) {
  GpmfTelemetry t;
  // Low readings from the very start only: before any search window.
  for (int i = 0; i < 400; ++i) t.accel.push_back(sample(i / 10.0, i < 30 ? 3.0 : 9.8));
  const auto r = detect_from_telemetry(t, "clip");
  EXPECT_FALSE(r.exit_time);
  EXPECT_EQ(r.diagnostics.failure_reason,
            "Freefall-like readings found (min 3.0 m/s²) but no sustained exit candidate after search "
            "window (5s).");
}

}  // namespace
}  // namespace sorvane::analysis
