/*
 * Checks that arbitrary bytes, file paths among them, become valid UTF-8 text, and that text is
 * cut by characters instead of bytes. Invalid input is replaced, never refused, and the validity
 * check must agree with that replacement.
 */
#include "common/utf8_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace sorvane::common {
namespace {

// The UTF-8 bytes of U+FFFD, the replacement character.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8TextTest, InvalidSequencesBecomeReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a" + kFffd + "b"},
      {"\xC3", kFffd},                           // truncated at the end
      {"\xE2\x82" "x", kFffd + "x"},               // truncated three-byte sequence is one
      {"\xC0\xAF", kFffd + kFffd},                 // overlong: each byte
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},     // surrogate half
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
      {"\xF0\x9F\x8E\xA5 clip", "\xF0\x9F\x8E\xA5 clip"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_lossy(c.bytes), c.text);
    // Ties the two functions together: input counts as valid exactly when the lossy conversion
    // leaves it unchanged.
    EXPECT_EQ(is_valid_utf8(c.bytes), c.bytes == c.text);
  }
}

TEST(Utf8TextTest, PathWithInvalidBytesBecomesValidText) {
  // The bytes FF and FE can never occur in UTF-8, so each gives its own replacement and the name
  // around them survives.
  const std::filesystem::path path(std::string("/media/card/GX01\xFF\xFE.MP4"));
  EXPECT_EQ(path_to_text(path), "/media/card/GX01" + kFffd + kFffd + ".MP4");
  EXPECT_EQ(path_to_text("/home/jump/\xC3\xA9t\xC3\xA9.mp4"), "/home/jump/\xC3\xA9t\xC3\xA9.mp4");
}

TEST(Utf8TextTest, LastPathComponentIsTheTextAfterTheLastSlash) {
  EXPECT_EQ(last_path_component("/media/card/GX010042.MP4"), "GX010042.MP4");
  EXPECT_EQ(last_path_component("GX010042.MP4"), "GX010042.MP4");
  EXPECT_EQ(last_path_component("/media/card/"), "");
  EXPECT_EQ(last_path_component(""), "");
}

TEST(Utf8TextTest, CutsCountScalarValuesNotBytes) {
  // The literals are split because a hex escape would take a following a or b as another digit.
  // The text has 2+1+4+1 = 8 bytes but four scalar values.
  const std::string text = "\xC3\xA9" "a\xF0\x9F\x8E\xA5" "b";  // é a 🎥 b
  EXPECT_EQ(scalar_count(text), 4u);
  struct Case {
    std::size_t count;
    std::string first;
    std::string last;
  };
  const Case cases[] = {
      {0, "", ""},
      {1, "\xC3\xA9", "b"},
      {3, "\xC3\xA9" "a\xF0\x9F\x8E\xA5", "a\xF0\x9F\x8E\xA5" "b"},
      {4, text, text},
      {50, text, text},
  };
  // A count past the end, 50 here, returns the whole text.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(first_scalars(text, c.count), c.first);
    EXPECT_EQ(last_scalars(text, c.count), c.last);
  }
  EXPECT_EQ(first_scalars("", 3), "");
  EXPECT_EQ(last_scalars("", 3), "");
}

}  // namespace
}  // namespace sorvane::common
