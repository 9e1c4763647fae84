/*
 * Checks how doubles and booleans are turned into text. One table runs a value through the plain,
 * debug and fixed-digit forms side by side, so a change to one form shows up against the others. A
 * second test turns the text back into a double and expects the very same value.
 */
#include "common/real_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace sorvane::common {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct RealCase {
  double value;
  const char* plain;   // "{}"
  // From 1e16 up and for 1e-7 and 1.5e-5 the debug form uses an exponent, while 0.0001 stays
  // decimal; the plain form has no exponent at either end.
  const char* debug;   // debug form
  const char* one;     // "{:.1}"
  const char* two;     // "{:.2}"
};

TEST(RealFormatTest, FormsOfOneValueAgree) {
  const RealCase cases[] = {
      {5.0, "5", "5.0", "5.0", "5.00"},
      {0.1, "0.1", "0.1", "0.1", "0.10"},
      {-2.5, "-2.5", "-2.5", "-2.5", "-2.50"},
      {0.0, "0", "0.0", "0.0", "0.00"},
      {-0.0, "-0", "-0.0", "-0.0", "-0.00"},
      {1.0 / 3.0, "0.3333333333333333", "0.3333333333333333", "0.3", "0.33"},
      {12.345, "12.345", "12.345", "12.3", "12.35"},  // 12.345 is stored a bit above
      {2.675, "2.675", "2.675", "2.7", "2.67"},       // 2.675 is stored a bit below
      {1e300, nullptr, "1e300", nullptr, nullptr},
      {1e-7, "0.0000001", "1e-7", "0.0", "0.00"},
      {1e16, "10000000000000000", "1e16", "10000000000000000.0", "10000000000000000.00"},
      {1234567890123456.0, "1234567890123456", "1234567890123456.0", nullptr, nullptr},
      {0.0001, "0.0001", "0.0001", "0.0", "0.00"},
      {1.5e-5, "0.000015", "1.5e-5", "0.0", "0.00"},
      {kNaN, "NaN", "NaN", "NaN", "NaN"},
      {kInf, "inf", "inf", "inf", "inf"},
      {-kInf, "-inf", "-inf", "-inf", "-inf"},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.debug);
    // A null column means that form is not checked for the row; the plain text of 1e300 is
    // compared in the next test instead.
    if (c.plain != nullptr) {
      EXPECT_EQ(format_real(c.value), c.plain);
    }
    EXPECT_EQ(format_real_debug(c.value), c.debug);
    if (c.one != nullptr) {
      EXPECT_EQ(format_fixed(c.value, 1), c.one);
    }
    if (c.two != nullptr) {
      EXPECT_EQ(format_fixed(c.value, 2), c.two);
    }
  }
}

TEST(RealFormatTest, LargeValuesArePlainDecimalsThatReadBack) {
  const std::string text = format_real(1e300);
  EXPECT_EQ(text, "1" + std::string(300, '0'));
  const double values[] = {1e300, 123456.789e10, 5e-324, std::numeric_limits<double>::max(), 0.1 + 0.2};
  for (double value : values) {
    // The comparison is exact, so the text must carry enough digits: 0.1 + 0.2 has to come back as
    // 0.30000000000000004, not 0.3.
    EXPECT_EQ(std::strtod(format_real(value).c_str(), nullptr), value) << format_real(value);
    EXPECT_EQ(std::strtod(format_real_debug(value).c_str(), nullptr), value) << format_real_debug(value);
  }
}

TEST(RealFormatTest, Booleans) {
  // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
  // addresses.
  EXPECT_STREQ(format_bool(true), "true");
  EXPECT_STREQ(format_bool(false), "false");
}

}  // namespace
}  // namespace sorvane::common
