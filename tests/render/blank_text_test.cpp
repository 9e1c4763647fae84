#include "render/blank_text.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane::render {
namespace {

TEST(IsBlank, OnlyWhiteSpaceCharacters) {
  struct Case {
    std::string text;
    bool blank;
  };
  const Case cases[] = {
      {"", true},
      {" \t\r\n\v\f", true},
      {"\u00a0\u2003\u3000\u2028\u0085", true},
      {" a ", false},
      {"\u200b", false},  // a zero-width space is not white space
      {"\xc2", false},    // a cut-off character is content
      {std::string("\0", 1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_blank(c.text), c.blank);
  }
}

}  // namespace
}  // namespace sorvane::render
