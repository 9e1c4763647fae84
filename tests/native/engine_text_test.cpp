/*
 * Pins how text bound for the engine is refused at its first NUL, and how paths are made valid
 * UTF-8 before that check.
 */
#include <gtest/gtest.h>

#include <string>

#include "native/engine_text.h"

namespace sorvane::native {
namespace {

using namespace std::string_literals;

TEST(EngineText, RefusesTheFirstNulByItsBytePosition) {
  EXPECT_EQ(*engine_text("/clips/a.mp4"), "/clips/a.mp4");
  // The s suffix keeps the bytes after the NUL, where a plain literal would stop. "/clips" fills 0
  // to 5, so the first NUL is at 6.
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
  // The * opens the Result: a missing path is a success holding std::nullopt.
  EXPECT_EQ(*optional_engine_path_text(std::nullopt), std::nullopt);
  EXPECT_EQ(*optional_engine_path_text("/m.mp3"s), "/m.mp3"s);
  EXPECT_FALSE(optional_engine_path_text("/m\0"s).has_value());
}

}  // namespace
}  // namespace sorvane::native
