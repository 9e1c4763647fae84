// Seeded corruption of valid replies: every damaged text must either read or
// fail with a valid UTF-8 reason and a position, never crash or hang.
#include "common/json_reader.h"
#include "common/utf8_text.h"

#include "json_test_records.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace sorvane::common {
namespace {

// A text cannot be both an object and a list, so at least one of the two reads fails in each round
// and its error gets checked, even when the edits did no harm.
TEST(JsonCorruptionTest, DamagedTextsFailCleanly) {
  const std::string seeds[] = {
      R"({"name":"jump","note":null,"legs":[{"at":180,"until":2.5e3}],"pace":"Fast","extra":{"a":[1,{"b":"\u00e9"}]}})",
      R"([{"at":-0.0},{"at":1e300,"until":null}])",
  };
  // Built from a braced list, the array gets no terminator, so sizeof is the number of entries and
  // the '\0' among them is a byte to insert.
  const char inserts[] = {'{', '}', '[', ']', '"', ',', ':', '\\', '\0', '\xFF', '\xC3', 'e', '-', '9', ' '};
  // std::mt19937 with a fixed seed gives the same numbers on each run, so a failing text comes
  // back.
  std::mt19937 random(20260314);
  for (int round = 0; round < 4000; ++round) {
    std::string text = seeds[round % 2];
    const int edits = 1 + static_cast<int>(random() % 4);
    // Stops early once the text is empty, since random() % 0 is undefined.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0: text[at] = inserts[random() % sizeof inserts]; break;
        case 1: text.erase(at, 1 + random() % 8); break;
        default: text.insert(at, 1, inserts[random() % sizeof inserts]); break;
      }
    }
    const auto plan = read_json_text<testing::Plan>(text);
    const auto legs = read_json_text<std::vector<testing::Leg>>(text);
    for (const auto* error : {plan ? nullptr : &plan.error(), legs ? nullptr : &legs.error()}) {
      if (error == nullptr) continue;
      ASSERT_TRUE(error->position.has_value()) << text;
      ASSERT_TRUE(is_valid_utf8(error->text())) << text;
    }
  }
}

}  // namespace
}  // namespace sorvane::common
