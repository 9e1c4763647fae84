#include "common/ascii_case.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane::common {
namespace {

TEST(AsciiCase, FoldsAsciiLettersOnly) {
  struct Case {
    std::string text;
    std::string lower;
    std::string upper;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Content-Type: Text/HTML; Charset=UTF-8", "content-type: text/html; charset=utf-8",
       "CONTENT-TYPE: TEXT/HTML; CHARSET=UTF-8"},
      {"@[`{", "@[`{", "@[`{"},  // the neighbours of the letter ranges stay
      {"\xc3\x89t\xc3\xa9 \xc4\xb0", "\xc3\x89t\xc3\xa9 \xc4\xb0", "\xc3\x89T\xc3\xa9 \xc4\xb0"},  // Été İ: bytes above ASCII stay
      {"\xc9\xff", "\xc9\xff", "\xc9\xff"},  // Latin-1 letters too, whatever the locale
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ascii_lower(c.text), c.lower);
    EXPECT_EQ(ascii_upper(c.text), c.upper);
  }
}

}  // namespace
}  // namespace sorvane::common
