/*
 * Checks the text made from records and from nlohmann values, and that it survives a trip back
 * through read_json_text. Records go through to_json_text, which writes keys in declared order;
 * plain values go through write_json, which keeps their order unless asked for byte order. Both
 * write non-finite reals as null.
 */
#include "common/json_reader.h"
#include "common/json_writer.h"

#include "json_test_records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace sorvane::common {
namespace {

using testing::Leg;
using testing::Pace;
using testing::Plan;

TEST(JsonWriterTest, RecordsKeepDeclarationOrderAndWriteEveryKey) {
  Plan value;
  value.name = "a";
  value.legs = {Leg{5.0, std::nullopt}};
  EXPECT_EQ(to_json_text(value),
            R"({"name":"a","note":"","tag":null,"count":7,"legs":[{"at":5.0,"until":null}],)"
            R"("pace":"Slow","extra":null,"armed":false})");
}

// What null means on the way back depends on the field: the optional "until" becomes absent, while
// the required "at" refuses it. Infinity and NaN therefore do not round-trip.
TEST(JsonWriterTest, NonFiniteRealsAreNullAndReadBackAsAbsentOrRefused) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Leg> legs = {{0.1, inf}, {1e300, -inf}, {1e-7, nan}};
  const std::string text = to_json_text(legs);
  EXPECT_EQ(text, R"([{"at":0.1,"until":null},{"at":1e300,"until":null},{"at":1e-7,"until":null}])");
  const auto back = read_json_text<std::vector<Leg>>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, (std::vector<Leg>{{0.1, std::nullopt}, {1e300, std::nullopt}, {1e-7, std::nullopt}}));

  const auto refused = read_json_text<Leg>(to_json_text(Leg{nan, 1.0}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "invalid type: null, expected f64");
}

TEST(JsonWriterTest, RecordsRoundTrip) {
  Plan value;
  value.name = "Zoë \"Z\" \\ \n\t\x01 🎥";
  value.note = "n";
  value.tag = "t";
  value.count = 4294967295u;
  value.legs = {{-0.0, 1.0 / 3.0}, {123456789.125, std::nullopt}};
  value.pace = Pace::kFast;
  value.extra = nlohmann::ordered_json::parse(R"({"b":[1,2.5,"x"],"a":{}})");
  value.armed = true;
  const std::string text = to_json_text(value);
  EXPECT_NE(text.find(R"("Zoë \"Z\" \\ \n\t\u0001 🎥")"), std::string::npos) << text;
  const auto back = read_json_text<Plan>(text);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(*back, value);
  // Comparing the texts catches what the line above cannot: -0.0 == 0.0 holds for doubles, so a
  // sign lost in reading would show only here.
  EXPECT_EQ(to_json_text(*back), text);
}

TEST(JsonWriterTest, ByteOrderModeSortsEveryObjectAndWritesRealsAsReals) {
  const auto body = nlohmann::ordered_json::parse(
      R"({"zeta":1,"Zeta":2.0,"é":null,"alpha":{"y":[{"b":1,"a":2}],"x":0.5},"_":1e300})");
  // Bytes decide, not the alphabet: "Z" is 0x5A, "_" 0x5F, "a" 0x61, and "é" starts with 0xC3, so
  // it comes last. Objects inside lists are sorted too, but list elements keep their places.
  EXPECT_EQ(write_json(body, JsonKeyOrder::kByteOrder),
            R"({"Zeta":2.0,"_":1e300,"alpha":{"x":0.5,"y":[{"a":2,"b":1}]},"zeta":1,"é":null})");
  EXPECT_EQ(write_json(body), R"({"zeta":1,"Zeta":2.0,"é":null,"alpha":{"y":[{"b":1,"a":2}],"x":0.5},"_":1e300})");

  nlohmann::json plain;
  plain["percent"] = 0.0;
  plain["count"] = 3;
  plain["bad"] = std::nan("");
  plain["text"] = std::string("a\xFF");
  // The stray \xFF comes out as U+FFFD, the bytes EF BF BD, so the output stays valid UTF-8.
  EXPECT_EQ(write_json(plain), "{\"bad\":null,\"count\":3,\"percent\":0.0,\"text\":\"a\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace sorvane::common
