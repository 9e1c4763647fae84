// Small pure pieces of the analyses: the band's cut-off clamps and the
// character count of QR payloads.
#include <gtest/gtest.h>

#include "band_filter.h"
#include "utf8_text.h"

namespace sorvane::engine {
namespace {

TEST(BandLimits, CutOffsStayUsableBelowHalfTheRate) {
  struct Case {
    double low, high, want_low, want_high;
  };
  for (const Case c : {Case{250, 3000, 250, 3000}, Case{5, 3000, 10, 3000},
                       Case{250, 20000, 250, 11015}, Case{3000, 3010, 3000, 3050},
                       Case{12000, 20000, 10925, 11015}, Case{12000, 500, 10925, 10975}}) {
    const BandLimits limits = clamp_band(c.low, c.high);
    EXPECT_DOUBLE_EQ(limits.low_hz, c.want_low) << c.low << " " << c.high;
    EXPECT_DOUBLE_EQ(limits.high_hz, c.want_high) << c.low << " " << c.high;
  }
}

TEST(UserPerceivedLength, CountsWhatAReaderSeesAsOneCharacter) {
  struct Case {
    const char* text;
    size_t length;
  };
  for (const Case c : {Case{"SORVANE:42", 10}, Case{"\xC3\xA9\xC3\xA8" "123", 5},
                       Case{"e\xCC\x81", 1},                              // e + combining acute
                       Case{"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1},       // a flag
                       Case{"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1},       // thumb + skin tone
                       Case{"a\r\nb", 3}, Case{"", 0}}) {
    EXPECT_EQ(user_perceived_length(c.text), c.length) << c.text;
  }
  EXPECT_TRUE(is_valid_utf8("\xC3\xA9"));
  EXPECT_FALSE(is_valid_utf8("\xC3"));
  EXPECT_FALSE(is_valid_utf8("\xE9t\xE9"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // a surrogate
}

}  // namespace
}  // namespace sorvane::engine
