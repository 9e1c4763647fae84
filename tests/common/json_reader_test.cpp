/*
 * Checks how JSON becomes records, from raw text and from already parsed nlohmann values. A table
 * of inputs goes through read_json_text and through read_json on both nlohmann value types, and
 * all three must give the same record or the same message. The other tests cover where the ways
 * differ: only text carries positions, and only text can report a repeated key, because a parsed
 * value has already dropped the earlier one. The expected records rest on the member defaults in
 * json_test_records.h.
 */
#include "common/json_reader.h"

#include "json_test_records.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorvane::common {
namespace {

using testing::Leg;
using testing::Pace;
using testing::Plan;

// Sets only the name; the other members keep their defaults, among them a count of 7, an empty
// list of legs and the slow pace.
Plan plan(std::string name) {
  Plan value;
  value.name = std::move(name);
  return value;
}

// One row of the table. With `read` set the input must give that record and `error` is not looked
// at; with `read` empty the input must fail with `error`.
struct ReadCase {
  const char* what;
  std::string json;
  std::optional<Plan> read;  // expected record, or
  std::string error;         // expected error message (no position)
};

// Rows must not repeat a known key, because the text reader refuses that while a parsed value
// keeps the later one. Repeats inside the value of an unknown key are fine, since that value is
// skipped whole.
std::vector<ReadCase> read_cases() {
  Plan full = plan("jump");
  full.note = "windy";
  // An empty text that is present differs from an absent one: "" in the JSON gives an optional
  // holding "", while null or a missing key gives nullopt.
  full.tag = "";
  full.count = 3;
  full.legs = {Leg{180.0, std::nullopt}, Leg{0.5, 2.25}};
  full.pace = Pace::kFast;
  // ordered_json compares its members in order, while nlohmann::json sorts its keys. With "a"
  // before "z" the input is already sorted, so the record read through nlohmann::json equals this
  // one too.
  full.extra = nlohmann::ordered_json::parse(R"({"a":[true,{"k":null}],"z":1})");
  full.armed = true;

  Plan defaults = plan("a");
  // The unknown "x" holds a "name" of its own with a number in it. The record must still get "a"
  // from the outer key, and the count of 1 that stands after "x".
  Plan unknown_skipped = plan("a");
  unknown_skipped.count = 1;
  return {
      {"every field given, integers for reals, empty optional text present",
       R"({"name":"jump","note":"windy","tag":"","count":3,"legs":[{"at":180},{"at":0.5,"until":2.25}],)"
       R"("pace":"Fast","extra":{"a":[true,{"k":null}],"z":1},"armed":true})",
       full, ""},
      {"only required keys: empty text, absent optionals, defaults", R"({"name":"a","legs":[],"pace":"Slow"})",
       defaults, ""},
      {"null for text-or-empty and optional fields",
       R"({"name":"a","note":null,"tag":null,"extra":null,"legs":[],"pace":"Slow"})", defaults, ""},
      {"unknown keys skipped with any value, repeats inside them too",
       R"({"x":{"name":1,"x":[{"q":[1]}],"x":2},"name":"a","legs":[],"count":1,"pace":"Slow","y":null})",
       unknown_skipped, ""},
      {"null in a defaulted field", R"({"name":"a","count":null,"legs":[],"pace":"Slow"})", std::nullopt,
       "invalid type: null, expected u32"},
      {"null in a required text", R"({"name":null,"legs":[],"pace":"Slow"})", std::nullopt,
       "invalid type: null, expected a string"},
      {"number for text", R"({"name":5,"legs":[],"pace":"Slow"})", std::nullopt,
       "invalid type: integer `5`, expected a string"},
      {"number for text-or-empty", R"({"name":"a","note":5,"legs":[],"pace":"Slow"})", std::nullopt,
       "invalid type: integer `5`, expected a string"},
      {"text for real", R"({"name":"a","legs":[{"at":"1"}],"pace":"Slow"})", std::nullopt,
       "invalid type: string \"1\", expected f64"},
      {"real for integer", R"({"name":"a","count":1.5,"legs":[],"pace":"Slow"})", std::nullopt,
       "invalid type: floating point `1.5`, expected u32"},
      {"negative for unsigned", R"({"name":"a","count":-1,"legs":[],"pace":"Slow"})", std::nullopt,
       "invalid value: integer `-1`, expected u32"},
      {"too large for u32", R"({"name":"a","count":4294967296,"legs":[],"pace":"Slow"})", std::nullopt,
       "invalid value: integer `4294967296`, expected u32"},
      {"text for boolean", R"({"name":"a","armed":"yes","legs":[],"pace":"Slow"})", std::nullopt,
       "invalid type: string \"yes\", expected a boolean"},
      {"object for list", R"({"name":"a","legs":{},"pace":"Slow"})", std::nullopt,
       "invalid type: map, expected a sequence"},
      {"unknown enum name", R"({"name":"a","legs":[],"pace":"slow"})", std::nullopt,
       "unknown variant `slow`, expected `Slow` or `Fast`"},
      {"first missing required field in declaration order", R"({"note":"n"})", std::nullopt,
       "missing field `name`"},
      {"missing field after the others were read", R"({"name":"a","legs":[]})", std::nullopt,
       "missing field `pace`"},
      {"a type error seen before the missing field wins", R"({"legs":[],"name":7})", std::nullopt,
       "invalid type: integer `7`, expected a string"},
      {"one bad element fails the whole list", R"({"name":"a","legs":[{"at":1},{"until":2}],"pace":"Slow"})",
       std::nullopt, "missing field `at`"},
      {"non-object element", R"({"name":"a","legs":[1],"pace":"Slow"})", std::nullopt,
       "invalid type: integer `1`, expected struct Leg"},
      {"array in place of the record", R"(["a",[],"Slow"])", std::nullopt,
       "invalid type: sequence, expected struct Plan"},
      {"null in place of the record", "null", std::nullopt, "invalid type: null, expected struct Plan"},
      {"text in place of the record", R"("plan")", std::nullopt,
       "invalid type: string \"plan\", expected struct Plan"},
  };
}

// nlohmann::json hands over keys sorted and ordered_json in input order, so agreement also shows
// that a row's result does not hang on key order. The ASSERT lines come before any look at the
// value or the error, as only one of the two exists; a failed one ends the test, so later rows do
// not run.
TEST(JsonReaderTest, TextNodeAndValueReadersAgree) {
  for (const ReadCase& c : read_cases()) {
    SCOPED_TRACE(c.what);
    const auto from_text = read_json_text<Plan>(c.json);
    const auto from_value = read_json<Plan>(nlohmann::json::parse(c.json));
    const auto from_ordered = read_json<Plan>(nlohmann::ordered_json::parse(c.json));
    if (c.read) {
      ASSERT_TRUE(from_text) << from_text.error().text();
      EXPECT_EQ(*from_text, *c.read);
      ASSERT_TRUE(from_value) << from_value.error().text();
      EXPECT_EQ(*from_value, *c.read);
      ASSERT_TRUE(from_ordered) << from_ordered.error().text();
      EXPECT_EQ(*from_ordered, *c.read);
    } else {
      ASSERT_FALSE(from_text);
      EXPECT_EQ(from_text.error().message, c.error);
      EXPECT_TRUE(from_text.error().position.has_value());
      ASSERT_FALSE(from_value);
      // text() adds the position to the message when there is one. Being equal to the bare message
      // shows that none was set.
      EXPECT_EQ(from_value.error().text(), c.error) << "a parsed value has no position";
      ASSERT_FALSE(from_ordered);
      EXPECT_EQ(from_ordered.error().message, c.error);
    }
  }
}

// Column 42 is the closing quote of the second "name": the key itself is refused, before its value
// counts. The nested case shows that the rule holds for records inside a list as well.
TEST(JsonReaderTest, RepeatedKeyFailsFromTextButParsedValueKeepsTheLater) {
  const std::string json = R"({"name":"a","legs":[],"pace":"Slow","name":"b"})";
  const auto from_text = read_json_text<Plan>(json);
  ASSERT_FALSE(from_text);
  EXPECT_EQ(from_text.error().text(), "duplicate field `name` at line 1 column 42");

  const auto from_value = read_json<Plan>(nlohmann::json::parse(json));
  ASSERT_TRUE(from_value);
  EXPECT_EQ(from_value->name, "b");

  const auto nested = read_json_text<Plan>(R"({"name":"a","legs":[{"at":1,"at":2}],"pace":"Slow"})");
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error().message, "duplicate field `at`");
}

TEST(JsonReaderTest, ErrorsFromTextSayWhereReadingStopped) {
  struct Case {
    std::string json;
    std::string text;
  };
  const Case cases[] = {
      {"{\n  \"name\": 5\n}", "invalid type: integer `5`, expected a string at line 2 column 11"},
      {"{\"name\":\"a\",\n\"legs\":[]\n}", "missing field `pace` at line 3 column 1"},
      {"", "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"
           " at line 1 column 0"},
  };
  for (const Case& c : cases) {
    const auto read = read_json_text<Plan>(c.json);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text(), c.text);
  }
}

TEST(JsonReaderTest, ListsAndOptionalsReadAtTopLevel) {
  const auto legs = read_json_text<std::vector<Leg>>(R"([{"at":1},{"at":2,"until":null}])");
  ASSERT_TRUE(legs);
  EXPECT_EQ(*legs, (std::vector<Leg>{{1.0, std::nullopt}, {2.0, std::nullopt}}));

  // The read succeeds and yields an empty optional, so success and presence are checked apart.
  const auto absent = read_json<std::optional<Leg>>(nlohmann::json(nullptr));
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
}

}  // namespace
}  // namespace sorvane::common
