/*
 * Compares whole log lines with their expected bytes: UTC time, level column, target, message and
 * newline. The first two tests format the same instant with colour off and on, and the last checks
 * the timestamp alone at awkward values. With colour on, time and target are dimmed, the level has
 * its own colour and the message stays plain.
 */
#include "shell/log_line_format.h"

#include <gtest/gtest.h>

namespace sorvane::shell {
namespace {

using std::chrono::microseconds;
using std::chrono::system_clock;

// 2026-03-14T09:26:53.123456Z
const system_clock::time_point kTime{microseconds(1773480413123456LL)};

// The column is five characters wide, so INFO and WARN carry a leading space. The colour is the
// escape sequence before the column and stays empty in the test without colour.
struct LevelCase {
  spdlog::level::level_enum level;
  const char* column;
  const char* colour;
};

// Critical has no column text of its own and is written as ERROR.
TEST(LogLineFormat, EachLevelWithoutColour) {
  for (const LevelCase& c : {LevelCase{spdlog::level::trace, "TRACE", ""},
                             LevelCase{spdlog::level::debug, "DEBUG", ""},
                             LevelCase{spdlog::level::info, " INFO", ""},
                             LevelCase{spdlog::level::warn, " WARN", ""},
                             LevelCase{spdlog::level::err, "ERROR", ""},
                             LevelCase{spdlog::level::critical, "ERROR", ""}}) {
    EXPECT_EQ(format_log_line(kTime, c.level, "sorvane_desktop_lib::api", "hello world", false),
              std::string("2026-03-14T09:26:53.123456Z ") + c.column + " sorvane_desktop_lib::api: hello world\n")
        << c.column;
  }
}

TEST(LogLineFormat, EachLevelWithColourDimsTimeAndTarget) {
  for (const LevelCase& c : {LevelCase{spdlog::level::trace, "TRACE", "\x1b[35m"},
                             LevelCase{spdlog::level::debug, "DEBUG", "\x1b[34m"},
                             LevelCase{spdlog::level::info, " INFO", "\x1b[32m"},
                             LevelCase{spdlog::level::warn, " WARN", "\x1b[33m"},
                             LevelCase{spdlog::level::err, "ERROR", "\x1b[31m"}}) {
    EXPECT_EQ(format_log_line(kTime, c.level, "sorvane_desktop_lib", "m", true),
              std::string("\x1b[2m2026-03-14T09:26:53.123456Z\x1b[0m ") + c.colour + c.column +
                  "\x1b[0m \x1b[2msorvane_desktop_lib:\x1b[0m m\n")
        << c.column;
  }
}

TEST(LogLineFormat, TimestampKeepsSixDigitsAndLeadingZeros) {
  EXPECT_EQ(utc_timestamp(system_clock::time_point{microseconds(5)}), "1970-01-01T00:00:00.000005Z");
  // One microsecond before the epoch must round down to the previous second: second -1 plus 999999
  // microseconds. Rounding towards zero would leave second 0 and a negative fraction.
  EXPECT_EQ(utc_timestamp(system_clock::time_point{microseconds(-1)}), "1969-12-31T23:59:59.999999Z");
  EXPECT_EQ(utc_timestamp(kTime), "2026-03-14T09:26:53.123456Z");
}

}  // namespace
}  // namespace sorvane::shell
