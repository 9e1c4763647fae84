#include <gtest/gtest.h>

#include <string>

#include "native/engine_text.h"

namespace sorvane::native {
namespace {

using namespace std::string_literals;

TEST(EngineText, RefusesTheFirstNulByItsBytePosition) {
  EXPECT_EQ(*engine_text("/clips/a.mp4"), "/clips/a.mp4");
  EXPECT_EQ(engine_text("/clips\0a\0b"s).error(),
            "nul byte found in provided data at position: 6");
  EXPECT_EQ(engine_text("\0"s).error(), "nul byte found in provided data at position: 0");
}

TEST(EngineText, PathsCountTheNulInTheConvertedText) {
  // The invalid byte becomes the three bytes of U+FFFD before the check.
  EXPECT_EQ(engine_path_text("/a\xff\0"s).error(),
            "nul byte found in provided data at position: 5");
  EXPECT_EQ(*engine_path_text("/a\xff.mp4"), "/a\xEF\xBF\xBD.mp4");
}

TEST(EngineText, OptionalPathsStayAbsent) {
  EXPECT_EQ(*optional_engine_path_text(std::nullopt), std::nullopt);
  EXPECT_EQ(*optional_engine_path_text("/m.mp3"s), "/m.mp3"s);
  EXPECT_FALSE(optional_engine_path_text("/m\0"s).has_value());
}

TEST(Utf8Lossy, ReplacesEachMaximalInvalidPart) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::string r = "\xEF\xBF\xBD";
  const Case cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},      // valid two-byte sequences
      {"\xF0\x9F\x8E\xA5", "\xF0\x9F\x8E\xA5"},        // valid four-byte sequence
      {"a\xff" "b", "a" + r + "b"},                    // stray byte
      {"\xE2\x82", r},                                 // truncated at the end
      {"\xE2\x82x", r + "x"},                          // truncated, then ASCII
      {"\xED\xA0\x80", r + r + r},                     // surrogate: every byte on its own
      {"\xC0\xAF", r + r},                             // overlong
      {"\xF4\x90\x80\x80", r + r + r + r},             // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_lossy(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace sorvane::native
