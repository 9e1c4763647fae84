#include "common/white_space.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane::common {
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

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  struct Case {
    std::string text;
    std::string trimmed;
  };
  const Case cases[] = {
      {"", ""},
      {" \t \r\n", ""},
      {"\t\r\n a b \r\n\t", "a b"},
      {"\u3000\u00a0code\u2029\u0085", "code"},
      {" caf\u00e9 ", "caf\u00e9"},           // a two-byte letter at the edge stays whole
      {"\u00e9\u3000\u00e9", "\u00e9\u3000\u00e9"},  // inner white space stays
      {" \xff\xa0 ", "\xff\xa0"},              // stray bytes are content, even 0xA0 (no-break space in Latin-1)
      {"x\xc2\x20", "x\xc2"},                  // a cut character before a space: only the space goes
      {"x\xe3\x80", "x\xe3\x80"},              // the start of an ideographic space, cut off, stays
      {"\x80\x85 y", "\x80\x85 y"},            // continuation bytes alone are not white space
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trim_white_space(c.text), c.trimmed);
  }
}

TEST(WhiteSpaceLengthAt, MeasuresTheWhiteSpaceCharacterAtAByte) {
  struct Case {
    std::string text;
    std::size_t at;
    std::size_t length;
  };
  const Case cases[] = {
      {" ", 0, 1},
      {"a\u00a0", 1, 2},
      {"a\u3000", 1, 3},
      {"a\u3000", 2, 0},  // inside the character, not at its start
      {"\u00e9", 0, 0},
      {"\xc2\x20", 0, 0},  // lead byte without its continuation
      {"\xe2\x80", 0, 0},  // cut at the end of the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(white_space_length_at(c.text, c.at), c.length);
  }
}

TEST(TrimAsciiBlanks, RemovesOnlyTheNamedBytes) {
  struct Case {
    std::string text;
    std::string blanks;
    std::string trimmed;
  };
  const std::string line(kAsciiLineBlanks);
  const Case cases[] = {
      {"", line, ""},
      {" \t\r\n", line, ""},
      {"\t v 1 \r\n", line, "v 1"},
      {"\vv\f", line, "\vv\f"},                   // other ASCII controls are content
      {"\u00a0v\u3000", line, "\u00a0v\u3000"},  // so is Unicode white space
      {" \xa0 ", line, "\xa0"},
      {" \t0-9\t ", " \t", "0-9"},
      {"\r0-9 ", " \t", "\r0-9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trim_ascii_blanks(c.text, c.blanks), c.trimmed);
  }
  EXPECT_EQ(trim_ascii_blanks(" x\n"), "x");  // the line blanks by default
}

}  // namespace
}  // namespace sorvane::common
