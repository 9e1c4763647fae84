/*
 * Checks that level_filter_from returns an accepted filter unchanged, letter case included, and
 * falls back to "info" when the value is unset, empty, malformed or only separators.
 */
#include "shell/level_filter.h"

#include <gtest/gtest.h>

namespace sorvane::shell {
namespace {

TEST(LevelFilter, ValueOrInfo) {
  struct Case {
    std::optional<std::string_view> value;
    std::string expected;
  };
  for (const Case& c : std::initializer_list<Case>{
           {std::nullopt, "info"},
           {"", "info"},
           {"debug", "debug"},
           {"WARN", "WARN"},
           {"info,sorvane_desktop_lib::api=debug", "info,sorvane_desktop_lib::api=debug"},
           {"sorvane_desktop_lib::video=trace", "sorvane_desktop_lib::video=trace"},
           {"off", "off"},
           {"garbage", "info"},
           {"debug,api=loud", "info"},  // one bad directive refuses the whole value
           {",,,", "info"},
       }) {
    // The label tests for a value first, since an unset optional has no text to print.
    EXPECT_EQ(level_filter_from(c.value), c.expected) << (c.value ? std::string(*c.value) : "(unset)");
  }
  EXPECT_EQ(level_filter_from(std::string(600, 'a')), "info");
}

}  // namespace
}  // namespace sorvane::shell
