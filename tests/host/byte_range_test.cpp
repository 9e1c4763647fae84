/*
 * Runs a table of Range headers through `answer_byte_range` and compares the kind of answer, the
 * byte positions and the Content-Range text. The answer falls into one of three kinds: the whole
 * file, one part of it, or a range that cannot be met.
 */
#include "host/byte_range.h"

#include <gtest/gtest.h>

namespace sorvane::host {
namespace {

using Kind = ByteRangeAnswer::Kind;

// Both positions are inclusive and count only for kPartial; the other rows fill them with 0, which
// is not compared.
struct RangeCase {
  std::optional<std::string> header;
  std::uint64_t size;
  Kind kind;
  std::uint64_t first;
  std::uint64_t last;
  std::string content_range;  // for 206 and 416
};

TEST(ByteRange, AnswersEachFormOfTheHeader) {
  const RangeCase cases[] = {
      {std::nullopt, 1000, Kind::kWhole, 0, 0, ""},
      {"bytes=0-", 1000, Kind::kPartial, 0, 999, "bytes 0-999/1000"},
      {"bytes=10-19", 1000, Kind::kPartial, 10, 19, "bytes 10-19/1000"},
      {"bytes=999-999", 1000, Kind::kPartial, 999, 999, "bytes 999-999/1000"},
      {"bytes=500-", 1000, Kind::kPartial, 500, 999, "bytes 500-999/1000"},
      // An end past the file is cut to the file; a media element asks so.
      {"bytes=900-5000000", 1000, Kind::kPartial, 900, 999, "bytes 900-999/1000"},
      {"bytes=-100", 1000, Kind::kPartial, 900, 999, "bytes 900-999/1000"},
      {"bytes=-5000", 1000, Kind::kPartial, 0, 999, "bytes 0-999/1000"},
      {" bytes=1-2 ", 1000, Kind::kPartial, 1, 2, "bytes 1-2/1000"},
      {"bytes=1000-", 1000, Kind::kUnsatisfiable, 0, 0, "bytes */1000"},
      {"bytes=2000-3000", 1000, Kind::kUnsatisfiable, 0, 0, "bytes */1000"},
      {"bytes=-0", 1000, Kind::kUnsatisfiable, 0, 0, "bytes */1000"},
      {"bytes=0-", 0, Kind::kUnsatisfiable, 0, 0, "bytes */0"},
      // Not understood or several ranges: ignored, the whole file goes out.
      {"bytes=20-10", 1000, Kind::kWhole, 0, 0, ""},
      {"bytes=0-1,5-6", 1000, Kind::kWhole, 0, 0, ""},
      {"items=0-1", 1000, Kind::kWhole, 0, 0, ""},
      {"bytes=a-b", 1000, Kind::kWhole, 0, 0, ""},
      {"bytes=-", 1000, Kind::kWhole, 0, 0, ""},
      {"bytes=+1-2", 1000, Kind::kWhole, 0, 0, ""},
      {"bytes=99999999999999999999999-", 1000, Kind::kWhole, 0, 0, ""},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.header.value_or("(no header)") + " of " + std::to_string(c.size));
    std::optional<std::string_view> header;
    // The view borrows the text held in `cases`, which outlives the call; an absent header stays
    // nullopt, distinct from an empty one.
    if (c.header) header = *c.header;
    const ByteRangeAnswer answer = answer_byte_range(header, c.size);
    // Stops the test on a wrong kind, as the fields below mean something only for the right one.
    ASSERT_EQ(answer.kind, c.kind);
    if (c.kind == Kind::kPartial) {
      EXPECT_EQ(answer.first, c.first);
      EXPECT_EQ(answer.last, c.last);
      // With both ends included, 10-19 is 19 - 10 + 1 = 10 bytes.
      EXPECT_EQ(answer.length(), c.last - c.first + 1);
    }
    if (c.kind != Kind::kWhole) EXPECT_EQ(answer.content_range(c.size), c.content_range);
  }
}

}  // namespace
}  // namespace sorvane::host
