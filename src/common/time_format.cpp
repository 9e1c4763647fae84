/*
 * Splits a time into whole UTC seconds, laid out by strftime, and a fraction that the time stamps
 * append themselves. Both parts use the same floor, so they fit together before 1970 as well.
 */
#include "common/time_format.h"

#include <fmt/format.h>

#include <ctime>

namespace sorvane::common {
namespace {

using std::chrono::duration_cast;
using std::chrono::floor;
using std::chrono::nanoseconds;
using std::chrono::seconds;

std::tm utc_fields(SystemTime time) {
  const std::time_t whole = std::chrono::system_clock::to_time_t(floor<seconds>(time));
  std::tm fields{};
  gmtime_r(&whole, &fields);
  return fields;
}

// Nanoseconds past the whole second, never negative (times before 1970 too).
long long fraction_nanos(SystemTime time) {
  // Half a second before 1970 floors to second -1, leaving 500000000 here.
  return duration_cast<nanoseconds>(time - floor<seconds>(time)).count();
}

}  // namespace

std::string log_timestamp(SystemTime time) {
  // The division truncates: 123456789 ns gives .123456.
  return fmt::format("{}.{:06}Z", utc_format(time, "%Y-%m-%dT%H:%M:%S"),
                     fraction_nanos(time) / 1000);
}

std::string rfc3339_timestamp(SystemTime time) {
  const long long nanos = fraction_nanos(time);
  std::string fraction;
  // Coarsest unit first: 120000000 gives .120, while 123456000 fails this test and gives .123456.
  // Zero would pass either remainder test, so it is excluded and leaves the fraction empty.
  if (nanos % 1000000 == 0 && nanos != 0) {
    fraction = fmt::format(".{:03}", nanos / 1000000);
  } else if (nanos % 1000 == 0 && nanos != 0) {
    fraction = fmt::format(".{:06}", nanos / 1000);
  } else if (nanos != 0) {
    fraction = fmt::format(".{:09}", nanos);
  }
  return fmt::format("{}{}+00:00", utc_format(time, "%Y-%m-%dT%H:%M:%S"), fraction);
}

std::string utc_format(SystemTime time, std::string_view pattern) {
  const std::tm fields = utc_fields(time);
  // strftime needs a terminating NUL, which a string_view does not promise.
  const std::string pattern_text(pattern);
  char buffer[128];
  const std::size_t length = std::strftime(buffer, sizeof buffer, pattern_text.c_str(), &fields);
  return std::string(buffer, length);
}

SystemTime to_system_time(std::filesystem::file_time_type file_time) {
  return std::chrono::time_point_cast<SystemTime::duration>(
      std::chrono::file_clock::to_sys(file_time));
}

}  // namespace sorvane::common
