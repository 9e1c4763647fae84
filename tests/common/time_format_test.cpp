/*
 * Checks the text forms of a point in time against one fixed instant, to which the at() helper
 * adds a fraction of a second. The log form has six fraction digits, the record form has none,
 * three, six or nine as the value needs, and patterns drop the fraction. Times before 1970 and
 * file clock times are covered too.
 */
#include "common/time_format.h"

#include <gtest/gtest.h>

#include <chrono>

namespace sorvane::common {
namespace {

using namespace std::chrono;

// 2026-03-14T09:26:53 UTC plus a fraction in nanoseconds.
SystemTime at(long long nanos) {
  // The cast is needed because a clock whose tick is coarser than a nanosecond does not accept the
  // sum implicitly.
  return SystemTime(duration_cast<SystemTime::duration>(seconds(1773480413) + nanoseconds(nanos)));
}

TEST(TimeFormatTest, FormsOfOneInstant) {
  struct Case {
    long long nanos;
    const char* log;
    const char* record;
  };
  const Case cases[] = {
      {0, "2026-03-14T09:26:53.000000Z", "2026-03-14T09:26:53+00:00"},
      {120000000, "2026-03-14T09:26:53.120000Z", "2026-03-14T09:26:53.120+00:00"},
      {123456000, "2026-03-14T09:26:53.123456Z", "2026-03-14T09:26:53.123456+00:00"},
      {123456789, "2026-03-14T09:26:53.123456Z", "2026-03-14T09:26:53.123456789+00:00"},
      {999999999, "2026-03-14T09:26:53.999999Z", "2026-03-14T09:26:53.999999999+00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nanos);
    EXPECT_EQ(log_timestamp(at(c.nanos)), c.log);
    EXPECT_EQ(rfc3339_timestamp(at(c.nanos)), c.record);
  }
}

TEST(TimeFormatTest, PatternsInWholeSeconds) {
  // The fraction is close to a full second, so rounding instead of cutting would give second 54.
  const SystemTime time = at(987654321);
  EXPECT_EQ(utc_format(time, "%Y-%m-%dT%H:%M:%S"), "2026-03-14T09:26:53");
  EXPECT_EQ(utc_format(time, "%Y%m%d_%H%M%S"), "20260314_092653");
  EXPECT_EQ(utc_format(time, "%Y%m%d%H%M%S"), "20260314092653");
}

TEST(TimeFormatTest, BeforeTheEpochTheFractionStaysPositive) {
  // -1.5 s is split as -2 s plus 0.5 s, hence 23:59:58 and .500; cutting toward zero would leave a
  // negative fraction.
  const SystemTime time = SystemTime(duration_cast<SystemTime::duration>(milliseconds(-1500)));
  EXPECT_EQ(log_timestamp(time), "1969-12-31T23:59:58.500000Z");
  EXPECT_EQ(rfc3339_timestamp(time), "1969-12-31T23:59:58.500+00:00");
}

TEST(TimeFormatTest, FileTimesMapToTheSameInstant) {
  const auto now = system_clock::now();
  const auto file_time = file_clock::from_sys(now);
  EXPECT_EQ(utc_format(to_system_time(file_time), "%Y%m%d%H%M%S"), utc_format(now, "%Y%m%d%H%M%S"));
}

}  // namespace
}  // namespace sorvane::common
