/*
 * Checks the JSON of music tracks, video markers and music timing, chiefly how numbers are read.
 * Whole numbers are accepted for fractional fields, while texts and nulls are refused unless the
 * field is optional. Errors must name the field or the type found. Values that can be written are
 * read back where possible, and the case where that fails is pinned as well.
 */
#include "state/music_sync.h"
#include "state/music_track.h"
#include "state/video_markers.h"

#include "common/json_reader.h"
#include "common/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::state {
namespace {

using common::read_json;
using common::read_json_text;
using common::to_json_text;

// Holds members without the braces and without duration, so a case can add its own duration and
// extra keys behind it.
const std::string kTrack =
    R"("id":"t1","name":"Freefall","file_url":"https://m/t1.mp3","intro_end":8.5,"buildup_start":20,)"
    R"("drop_time":31.25,"outro_start":150)";

TEST(MusicTrackJsonTest, ReadFromArgumentsAndServiceLists) {
  struct Case {
    std::string json;
    std::string error;  // empty: reads
  };
  const Case cases[] = {
      {"{" + kTrack + R"(,"duration":180})", ""},
      {"{" + kTrack + R"(,"duration":180,"bpm":128})", ""},
      {R"({"id":"t1","name":"Freefall","file_url":"u","duration":180,"intro_end":8.5,"buildup_start":20,)"
       R"("drop_time":31.25})",
       "missing field `outro_start`"},
      {R"({"id":"t1","name":"Freefall","file_url":"u","duration":180,"intro_end":8.5,"buildup_start":20,)"
       R"("drop_time":null,"outro_start":150})",
       "invalid type: null, expected f64"},
      {"{" + kTrack + R"(,"duration":"180"})", "invalid type: string \"180\", expected f64"},
      {"1", "invalid type: integer `1`, expected struct MusicTrack"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto as_argument = read_json<MusicTrack>(nlohmann::json::parse(c.json));
    // Wraps the same object in a list and reads it from text, so one case covers both readers. An
    // error inside the list must carry the same message as for the object alone.
    const auto in_list = read_json_text<std::vector<MusicTrack>>("[" + c.json + "]");
    if (c.error.empty()) {
      ASSERT_TRUE(as_argument) << as_argument.error().text();
      EXPECT_EQ(as_argument->duration, 180.0);
      EXPECT_EQ(as_argument->buildup_start, 20.0);
      ASSERT_TRUE(in_list);
      EXPECT_EQ(in_list->at(0), *as_argument);
      // Written and read back, a track must equal itself, including 20, which was read from a
      // whole number.
      EXPECT_EQ(read_json_text<MusicTrack>(to_json_text(*as_argument)).value(), *as_argument);
    } else {
      ASSERT_FALSE(as_argument);
      EXPECT_EQ(as_argument.error().message, c.error);
      ASSERT_FALSE(in_list);
      EXPECT_EQ(in_list.error().message, c.error);
    }
  }
}

TEST(VideoMarkersJsonTest, MomentsAreOptional) {
  struct Case {
    std::string json;
    std::optional<VideoMarkers> read;
    std::string error;
  };
  // A moment may be missing or null with the same result. Times are not compared with the trim
  // range: deploy_time 48 is read although trim_out is 40.
  const Case cases[] = {
      {R"({"trim_in":0,"trim_out":12.5})", VideoMarkers{0.0, 12.5, {}, {}, {}}, ""},
      {R"({"trim_in":0,"trim_out":12.5,"exit_time":null})", VideoMarkers{0.0, 12.5, {}, {}, {}}, ""},
      {R"({"trim_in":1,"trim_out":40,"exit_time":3.5,"deploy_time":48,"landing_time":200.75})",
       VideoMarkers{1.0, 40.0, 3.5, 48.0, 200.75}, ""},
      {R"({"trim_in":0,"trim_out":12.5,"exit_time":"3.5"})", std::nullopt,
       "invalid type: string \"3.5\", expected f64"},
      {R"({"trim_out":12.5})", std::nullopt, "missing field `trim_in`"},
      {R"("markers")", std::nullopt, "invalid type: string \"markers\", expected struct VideoMarkers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const auto read = read_json<VideoMarkers>(nlohmann::json::parse(c.json));
    if (c.read) {
      ASSERT_TRUE(read) << read.error().text();
      EXPECT_EQ(*read, *c.read);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().text(), c.error);
    }
  }
}

TEST(MusicSyncJsonTest, NonFiniteValuesAreWrittenAsNullAndThenUnreadable) {
  // Infinity has no JSON form and is written as null, which a required number then refuses. Such a
  // value therefore breaks a later read instead of turning into 0.
  const MusicSync sync{12.0, std::numeric_limits<double>::infinity(), 4.5, 95.25};
  const std::string written = to_json_text(sync);
  EXPECT_EQ(written, R"({"music_start_offset":12.0,"fade_out_at":null,"drop_lands_at":4.5,"total_duration":95.25})");
  const auto back = read_json_text<MusicSync>(written);
  ASSERT_FALSE(back);
  EXPECT_EQ(back.error().message, "invalid type: null, expected f64");

  const MusicSync finite{12.0, 90.0, 4.5, 95.25};
  EXPECT_EQ(read_json_text<MusicSync>(to_json_text(finite)).value(), finite);
}

TEST(MusicSyncJsonTest, AsAnOptionalMemberNullMeansNone) {
  const auto none = read_json<std::optional<MusicSync>>(nlohmann::json(nullptr));
  // Two separate questions: whether the read succeeded, and whether it found a value. Null
  // succeeds without one.
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  const auto some = read_json<std::optional<MusicSync>>(
      nlohmann::json::parse(R"({"music_start_offset":0,"fade_out_at":1,"drop_lands_at":2,"total_duration":3})"));
  ASSERT_TRUE(some);
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // commas inside the braces.
  EXPECT_EQ(some->value(), (MusicSync{0.0, 1.0, 2.0, 3.0}));
  // An object with members missing is an error and is not taken as an absent value.
  const auto partial = read_json<std::optional<MusicSync>>(nlohmann::json::parse(R"({"fade_out_at":1})"));
  ASSERT_FALSE(partial);
  EXPECT_EQ(partial.error().message, "missing field `music_start_offset`");
}

}  // namespace
}  // namespace sorvane::state
