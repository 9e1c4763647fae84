/*
 * Checks the step from text to a tree of JsonNode values: what it refuses, how deep it goes and
 * which positions it records. Lines count from 1, and column 0 means that nothing on the line has
 * been read. Repeated keys survive in the tree and merge only in to_ordered_json.
 */
#include "common/json_text_parser.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane::common {
namespace {

TEST(JsonTextParserTest, RefusesWhatIsNotOneJsonValue) {
  struct Case {
    std::string text;
    std::string message_part;
    TextPosition position;
  };
  // Positions name the last character read. In "[1e999]" the number ends at column 6, but its end
  // shows only once the bracket in column 7 is read, so the overflow is reported there.
  const Case cases[] = {
      {"", "unexpected end of input", {1, 0}},
      {"  \n", "unexpected end of input", {2, 0}},
      {"{\"a\":1} x", "expected end of input", {1, 9}},
      {"{\"a\":1,}", "syntax error", {1, 8}},
      {"{\"a\":\"\xFF\"}", "ill-formed UTF-8", {1, 7}},
      {"[1e999]", "number overflow", {1, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_json_text(c.text);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.error().message.find(c.message_part), std::string::npos) << parsed.error().message;
    EXPECT_EQ(parsed.error().position, c.position);
  }
}

TEST(JsonTextParserTest, ErrorTextsStayValidUtf8AndCarryThePosition) {
  // \xC3 opens a two-byte sequence, so the error comes at the quote in column 4, which cannot
  // continue it.
  const auto parsed = parse_json_text("[\"\xC3\"]");
  ASSERT_FALSE(parsed);
  const std::string text = parsed.error().text();
  EXPECT_EQ(text.find('\xC3'), std::string::npos) << "the bad byte is replaced";
  EXPECT_TRUE(text.ends_with(" at line 1 column 4")) << text;
}

TEST(JsonTextParserTest, NestingIsBounded) {
  // The limit is inclusive: exactly kMaxJsonDepth open arrays still parse, and one more is
  // refused.
  const std::string deep_ok = std::string(kMaxJsonDepth, '[') + std::string(kMaxJsonDepth, ']');
  EXPECT_TRUE(parse_json_text(deep_ok));
  const std::string too_deep = std::string(kMaxJsonDepth + 1, '[') + std::string(kMaxJsonDepth + 1, ']');
  const auto parsed = parse_json_text(too_deep);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().message, "recursion limit exceeded");
  const std::string hostile(1'000'000, '{');
  EXPECT_FALSE(parse_json_text(hostile));
}

TEST(JsonTextParserTest, KeepsRepeatedKeysInOrderWithTheirPositions) {
  const auto parsed = parse_json_text("{\"a\": 1,\n \"b\": [true, null],\n \"a\": \"x\"}");
  ASSERT_TRUE(parsed);
  const JsonNode& root = *parsed;
  ASSERT_EQ(root.members.size(), 3u);
  EXPECT_EQ(root.members[0].key, "a");
  EXPECT_EQ(root.members[0].value.end, (TextPosition{1, 7}));  // the number, not the comma read after it
  EXPECT_EQ(root.members[1].value.elements.size(), 2u);
  EXPECT_EQ(root.members[2].key, "a");
  EXPECT_EQ(root.members[2].key_end, (TextPosition{3, 4}));
  EXPECT_EQ(root.end, (TextPosition{3, 10}));
  // The merged object keeps the place of the first "a" but the value of the last.
  EXPECT_EQ(to_ordered_json(root).dump(), R"({"a":"x","b":[true,null]})");
}

}  // namespace
}  // namespace sorvane::common
