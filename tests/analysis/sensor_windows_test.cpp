// One-second sensor windows: which samples each window holds, how its
// fields are computed, and the bounds on the window list.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/sensor_windows.h"

namespace sorvane::analysis {
namespace {

VectorSample sample(double time, std::vector<double> values) { return {std::move(values), time}; }

// Accelerometer samples of magnitude 10 (6, 8, 0) every `step` seconds over [from, to].
std::vector<VectorSample> accel_every(double step, double from, double to) {
  std::vector<VectorSample> s;
  // Each time is computed from the index, so rounding errors do not add up. The small margin keeps
  // the sample at `to` when the product rounds slightly above it; tests overwrite back() and count
  // on it being that last sample.
  for (int i = 0; from + i * step <= to + 1e-12; ++i) s.push_back(sample(from + i * step, {6, 8, 0}));
  return s;
}

TEST(SensorWindows, WindowCountFollowsTheAccelerometerSpan) {
  struct Case {
    double first;
    double last;
    std::size_t windows;
  };
  // The count is the span rounded up to whole seconds: 3.2 s gives 4 windows, 3.0 s gives 3 and a
  // single instant gives none. It is capped at 21,600, so a span of 30,000 s is cut short.
  for (const auto& c : {Case{0.0, 3.2, 4}, Case{0.0, 3.0, 3}, Case{5.0, 5.0, 0},
                        Case{0.0, 30'000.0, 21'600}}) {
    SCOPED_TRACE(c.last);
    GpmfTelemetry t;
    t.accel = {sample(c.first, {0, 0, 9.8}), sample(c.last, {0, 0, 9.8})};
    const auto w = build_sensor_windows(t, c.first, c.last);
    ASSERT_EQ(w.size(), c.windows);
    if (!w.empty()) {
      EXPECT_EQ(w.back().t, static_cast<double>(c.windows - 1));
    }
  }
  GpmfTelemetry t;
  t.accel = {sample(0, {1})};
  // A bound that is not finite has no usable span, and converting such a value to an integer count
  // would be undefined, so the list is empty.
  EXPECT_TRUE(build_sensor_windows(t, 0, std::numeric_limits<double>::quiet_NaN()).empty());
  EXPECT_TRUE(build_sensor_windows(t, -std::numeric_limits<double>::infinity(), 3).empty());
}

// Windows include their start and exclude their end. A sample at 3.2 s falls in the window from 3
// to 4, but one at exactly 3.0 s would need a fourth window, which a span of 3.0 s does not
// create.
TEST(SensorWindows, LastWindowHoldsTheSampleBeforeTheEndButNotOneAtAWholeSpan) {
  GpmfTelemetry t;
  t.accel = accel_every(0.1, 0.0, 3.2);
  t.accel.back().values = {0, 0, 40};  // the sample at 3.2 s
  const auto four = build_sensor_windows(t, 0.0, 3.2);
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(four[3].acc_max, 40.0);

  GpmfTelemetry whole;
  whole.accel = accel_every(0.5, 0.0, 3.0);
  whole.accel.back().values = {0, 0, 40};  // at exactly 3.0 s: in no window
  const auto three = build_sensor_windows(whole, 0.0, 3.0);
  ASSERT_EQ(three.size(), 3u);
  for (const auto& w : three) EXPECT_EQ(w.acc_max, 10.0);
}

TEST(SensorWindows, FieldsCondenseEachStream) {
  GpmfTelemetry t;
  t.accel = {sample(0.0, {0, 0, 2}), sample(0.5, {3, 4, 0}), sample(0.9, {0, 0, NAN}),
             sample(1.5, {0, 0, 9}), sample(2.0, {0, 0, 1})};
  t.gyro = {sample(0.1, {1, 0, 0}), sample(0.2, {0, 3, 4})};
  t.cori = {sample(0.0, {1, 0, 0, 0}), sample(0.4, {NAN, 0, 0, 0}), sample(0.8, {0, 1, 0, 0})};
  t.gravity = {sample(0.1, {0, 0, 1}), sample(0.6, {0, 0.6, 0.8})};
  t.iori = {sample(1.2, {5, 5, 5, 5})};  // one sample: no change
  // The sample at 2.0 s is at the end of the span and enters neither window, which is why the
  // second window's average is 9 and not 5.
  const auto w = build_sensor_windows(t, 0.0, 2.0);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_DOUBLE_EQ(w[0].acc_avg, 3.5);  // (2 + 5) / 2; the NaN sample is skipped
  EXPECT_EQ(w[0].acc_min, 2.0);
  EXPECT_EQ(w[0].acc_max, 5.0);
  EXPECT_EQ(w[0].gyro_avg, 3.0);
  EXPECT_EQ(w[0].gyro_max, 5.0);
  // The distance from (1, 0, 0, 0) to (0, 1, 0, 0); the NaN sample between them is passed over.
  EXPECT_DOUBLE_EQ(w[0].orient_delta, std::sqrt(2.0));  // CORI beats GRAV's 0.63
  EXPECT_EQ(w[1].acc_avg, 9.0);
  EXPECT_EQ(w[1].gyro_avg, 0.0);  // no gyroscope sample in the second
  EXPECT_EQ(w[1].gyro_max, 0.0);
  EXPECT_EQ(w[1].orient_delta, 0.0);
}

// A second without samples still gets a window, so the index keeps matching the elapsed second.
// Its zeros mean that nothing was recorded, not that 0 m/s² was measured.
TEST(SensorWindows, MissingStreamsReadZero) {
  GpmfTelemetry t;
  t.accel = {sample(0.0, {0, 0, 9.8}), sample(3.5, {0, 0, 9.8})};  // nothing in 1..3
  const auto w = build_sensor_windows(t, 0.0, 3.5);
  ASSERT_EQ(w.size(), 4u);
  EXPECT_EQ(w[1].acc_avg, 0.0);
  EXPECT_EQ(w[1].acc_min, 0.0);
  EXPECT_EQ(w[1].acc_max, 0.0);
  for (const auto& x : w) {
    EXPECT_EQ(x.gyro_avg, 0.0);
    EXPECT_EQ(x.orient_delta, 0.0);
  }
}

TEST(SensorWindows, WindowStartsAreComputedFromTheFirstSampleTime) {
  const double first = 1234.567;
  GpmfTelemetry t;
  t.accel = {sample(first, {1}), sample(first + 4.5, {1})};
  const auto w = build_sensor_windows(t, first, first + 4.5);
  ASSERT_EQ(w.size(), 5u);
  // Expects the same floating-point expression, not plain i: adding to 1234.567 and subtracting it
  // again can leave a rounding remainder, and the comparison is exact.
  for (std::size_t i = 0; i < w.size(); ++i) EXPECT_EQ(w[i].t, (first + static_cast<double>(i)) - first);
}

// The position is the first sample not earlier than the latest window start. Asking for 1 to 2
// passes the sample at 0.2 s but leaves the one at 1.2 s available for another query, so windows
// must be requested in rising order.
TEST(StreamWindowCursor, MovesOnlyForward) {
  const std::vector<VectorSample> s = {sample(0.2, {1}), sample(1.2, {2}), sample(2.2, {3})};
  StreamWindowCursor cursor(s);
  EXPECT_EQ(cursor.magnitude_stats(1, 2)->average, 2.0);
  EXPECT_EQ(cursor.position(), 1u);
  // An earlier `from` no longer sees the passed sample.
  EXPECT_EQ(cursor.magnitude_stats(0, 2)->average, 2.0);
  // An empty window gives no statistics at all, while the vector change below reads as 0.
  EXPECT_FALSE(cursor.magnitude_stats(3, 4));
  EXPECT_EQ(cursor.position(), 3u);
  EXPECT_EQ(cursor.vector_delta(3, 4), 0.0);
}

TEST(StreamWindowCursor, VectorDeltaUsesTheFirstAndLastUsableSamplesOverCommonComponents) {
  const std::vector<VectorSample> s = {sample(0.0, {NAN, 0}), sample(0.1, {1, 1, 7}),
                                       sample(0.5, {4, 5}), sample(0.9, {0, INFINITY})};
  StreamWindowCursor cursor(s);
  // The outer samples are skipped as not finite. The third component, 7, has no partner in the
  // later sample and is left out, so the change is the root of 3² + 4².
  EXPECT_EQ(cursor.vector_delta(0, 1), 5.0);  // (1,1) to (4,5)
}

}  // namespace
}  // namespace sorvane::analysis
