/*
 * Pins the encoder to known strings, checks that the decoder accepts only the exact padded form
 * and names the fault in anything else, then sends bytes through both to show that they undo each
 * other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "video/base64.h"

namespace sorvane::video {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesWithPadding) {
  EXPECT_EQ(base64_encode(bytes_of("")), "");
  EXPECT_EQ(base64_encode(bytes_of("abc")), "YWJj");
  EXPECT_EQ(base64_encode(bytes_of("abcd")), "YWJjZA==");
  EXPECT_EQ(base64_encode(bytes_of("abcde")), "YWJjZGU=");
  // The bits split as 111110, 111111 and 1111 padded with 00, which are indices 62, 63 and 60, so
  // this pair reaches both non-alphanumeric symbols.
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{0xFB, 0xFF}), "+/8=");
}

TEST(Base64, DecodesOnlyCanonicalText) {
  struct Case {
    const char* text;
    const char* bytes;  // null when refused
    const char* fault;
  };
  // The last two rows fail on leftover bits: in ZB== the B is 000001, and its low four bits belong
  // to no byte, so a canonical text has them zero.
  const Case cases[] = {
      {"", "", ""},
      {"YWJj", "abc", ""},
      {"YWJjZA==", "abcd", ""},
      {"YWJjZGU=", "abcde", ""},
      {"YWJjZA", nullptr, "Invalid padding"},
      {"YWJjZGU", nullptr, "Invalid padding"},
      {"YWJjZGU==", nullptr, "Invalid padding"},
      {"YWJj====", nullptr, "Invalid padding"},
      {"YWJjZ", nullptr, "Invalid input length: 5"},
      {"YWJj\nZA==", nullptr, "Invalid symbol 10, offset 4."},
      {" YWJj", nullptr, "Invalid symbol 32, offset 0."},
      {"YW-j", nullptr, "Invalid symbol 45, offset 2."},
      {"YW=j", nullptr, "Invalid symbol 106, offset 3."},
      {"data:image/png;base64,iVBO", nullptr, "Invalid symbol 58, offset 4."},
      {"YWJjZB==", nullptr, "Invalid last symbol 66, offset 5."},
      {"YWJjZGV=", nullptr, "Invalid last symbol 86, offset 6."},
  };
  for (const Case& c : cases) {
    const auto decoded = base64_decode(c.text);
    if (c.bytes) {
      ASSERT_TRUE(decoded) << c.text << ": " << decoded.error();
      EXPECT_EQ(*decoded, bytes_of(c.bytes)) << c.text;
    } else {
      ASSERT_FALSE(decoded) << c.text;
      EXPECT_EQ(decoded.error(), c.fault) << c.text;
    }
  }
}

TEST(Base64, RoundTripsEveryByteValue) {
  std::vector<std::uint8_t> all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  for (std::size_t length = 0; length <= 5; ++length) {
    // Lengths 0 to 5 cover each remainder modulo 3 twice, and taking them from the end uses the
    // high bytes 251 to 255.
    const std::vector<std::uint8_t> part(all.end() - static_cast<long>(length), all.end());
    EXPECT_EQ(*base64_decode(base64_encode(part)), part);
  }
  EXPECT_EQ(*base64_decode(base64_encode(all)), all);
}

}  // namespace
}  // namespace sorvane::video
