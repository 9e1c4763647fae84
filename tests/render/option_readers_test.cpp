/*
 * Checks how JSON command arguments are read into the render option records and how refusals are
 * worded. Each case builds a JSON text, refusal_of parses it and reads it as the wanted type, and
 * the result is either an empty string with the record filled in or the text of the first refusal.
 * The cases separate three situations that are easily confused: a key left out, a key given as
 * null, and a key with a value of the wrong type. Tables cover the refusals, and field checks
 * cover the values that were read.
 */
#include "render/render_options.h"
#include "render/sequence_render_options.h"
#include "render/vertical_render_options.h"
#include "state/music_track.h"
#include "state/video_markers.h"

#include "common/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvane::render {
namespace {

using Json = nlohmann::ordered_json;

const std::string kClip = R"({"path":"/v/a.mp4","trim_in":1,"trim_out":9.5})";
// The members stand without their braces so that a case can append more, each starting with a
// comma. kClip has to stay defined above, because these strings are initialised in order of
// definition.
const std::string kMinimal = R"("clips":[)" + kClip + R"(],"output_path":"/o/x.mp4","quality":"Final")";

// Reads `json` as a command argument of type T; the reader's text when it
// is refused, else "".
template <typename T>
std::string refusal_of(const std::string& json, std::optional<T>* read = nullptr) {
  auto value = common::read_json<T>(Json::parse(json));
  if (!value) return value.error().text();
  // Written only on success. After a refusal the caller's optional keeps what it held, so one that
  // starts empty stays empty.
  if (read != nullptr) *read = *value;
  return "";
}

// `members` is either empty or begins with a comma, because it directly follows the last member of
// kMinimal.
std::string sequence_refusal(const std::string& members, std::optional<SequenceRenderOptions>* read = nullptr) {
  return refusal_of<SequenceRenderOptions>("{" + kMinimal + members + "}", read);
}

TEST(SequenceRenderOptionsReader, OnlyRequiredKeysTakeTheDefaults) {
  std::optional<SequenceRenderOptions> read;
  ASSERT_EQ(sequence_refusal("", &read), "");
  // Starts from the record's own defaults and sets just the three required fields, so the
  // comparison covers the default of each field that takes part in equality. The checks after it
  // pin some defaults by value, such as -1 for the replay clip index.
  SequenceRenderOptions expected;
  expected.clips = {ClipInfo{"/v/a.mp4", 1.0, 9.5, std::nullopt}};
  expected.output_path = "/o/x.mp4";
  expected.quality = RenderQuality::Final;
  EXPECT_EQ(*read, expected);
  EXPECT_EQ(read->replay_clip_index, -1);
  EXPECT_EQ(read->slomo_style, 0);
  EXPECT_FALSE(read->duck_intro);
  EXPECT_FALSE(read->music_path);
}

TEST(SequenceRenderOptionsReader, EveryKeyIsReadIntoItsField) {
  std::optional<SequenceRenderOptions> read;
  // Whole numbers such as 12 are given for real fields on purpose, and the unknown key with nested
  // content must be skipped without a refusal.
  ASSERT_EQ(sequence_refusal(
                R"(,"music_path":"/m/song.mp3","music_start_offset":12,"music_fade_out_at":55.5,)"
                R"("music_drop_lands_at":7,"logo_path":"/l.png","customer_name":"Ana","dropzone_name":"DZ",)"
                R"("jump_date":"2026-12-17","canopy_start_secs":40,"canopy_end_secs":50,"ending_style":"hard",)"
                R"("music_paths":["/a.mp3","/b.mp3"],"music_switch_secs":[0,45],)"
                R"("clip_transitions":[{"kind":"fade","duration_secs":0.5},{"kind":"cut"}],)"
                R"("replay_clip_index":2,"replay_at_secs":12,"replay_slomo_secs":3,"replay_speed":0.25,)"
                R"("slomo_style":7,"duck_intro":true,"unknown_key":{"nested":[1,2]})",
                &read),
            "");
  EXPECT_EQ(read->music_start_offset, 12.0);
  EXPECT_EQ(read->music_drop_lands_at, 7.0);
  EXPECT_EQ(read->ending_style, "hard");
  EXPECT_EQ(read->music_switch_secs, (std::vector<double>{0.0, 45.0}));
  ASSERT_TRUE(read->clip_transitions);
  // The "cut" entry leaves out duration_secs, which then reads as 0.0.
  EXPECT_EQ(*read->clip_transitions, (std::vector<ClipTransitionOption>{{"fade", 0.5}, {"cut", 0.0}}));
  EXPECT_EQ(read->replay_clip_index, 2);
  EXPECT_EQ(read->replay_at_secs, 12.0);
  EXPECT_EQ(read->slomo_style, 7);  // replaced by 0 only when the render uses it
  EXPECT_TRUE(read->duck_intro);
}

TEST(SequenceRenderOptionsReader, NullsAndNumberForms) {
  struct Case {
    std::string members;
    std::string refusal;  // "" when accepted
  };
  // Null is accepted for optional fields but refused for fields that merely have a default: those
  // may be left out, not nulled. An integer field takes no number written as a real, even a whole
  // one, and 1e0 is reported as `1.0`. The limits are those of 32 bits: -2147483648 passes, while
  // 2147483648 is one above the maximum and is refused as a value, not as a type.
  const Case cases[] = {
      {R"(,"music_path":null,"logo_path":null,"clip_transitions":null)", ""},
      {R"(,"replay_clip_index":null)", "invalid type: null, expected i32"},
      {R"(,"duck_intro":null)", "invalid type: null, expected a boolean"},
      {R"(,"replay_at_secs":null)", "invalid type: null, expected f64"},
      {R"(,"replay_clip_index":1.0)", "invalid type: floating point `1.0`, expected i32"},
      {R"(,"slomo_style":1e0)", "invalid type: floating point `1.0`, expected i32"},
      {R"(,"replay_clip_index":2147483648)", "invalid value: integer `2147483648`, expected i32"},
      {R"(,"replay_clip_index":-2147483648)", ""},
      {R"(,"music_start_offset":"12")", "invalid type: string \"12\", expected f64"},
      {R"(,"music_paths":["/a.mp3",3])", "invalid type: integer `3`, expected a string"},
      {R"(,"clip_transitions":[{"duration_secs":1}])", "missing field `kind`"},
      {R"(,"clip_transitions":[7])", "invalid type: integer `7`, expected struct ClipTransitionOption"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    EXPECT_EQ(sequence_refusal(c.members), c.refusal);
  }
}

// The opposite direction of the rule for integer fields: 12 is accepted where a real is expected.
TEST(SequenceRenderOptionsReader, IntegerGivenForARealReadsAsThatReal) {
  std::optional<SequenceRenderOptions> read;
  ASSERT_EQ(sequence_refusal(R"(,"replay_at_secs":12)", &read), "");
  EXPECT_EQ(read->replay_at_secs, 12.0);
}

TEST(SequenceRenderOptionsReader, RequiredKeysAndRecordShapes) {
  struct Case {
    std::string json;
    std::string refusal;
  };
  // Missing keys are reported by name, also inside a clip, where the message names only the field
  // and not the clip's position. A value of the wrong shape is reported with the kind found and
  // the record or sequence expected, so {} for the clips is a map in place of a sequence.
  const Case cases[] = {
      {R"({"output_path":"/o/x.mp4","quality":"Final"})", "missing field `clips`"},
      {R"({"clips":[],"quality":"Final"})", "missing field `output_path`"},
      {R"({"clips":[],"output_path":"/o/x.mp4"})", "missing field `quality`"},
      {R"({"clips":[{"path":"/a.mp4","trim_out":3}],"output_path":"/o/x.mp4","quality":"Final"})",
       "missing field `trim_in`"},
      {R"({"clips":[{"path":"/a.mp4","trim_in":0,"trim_out":3,"video_type":4}],"output_path":"/o/x.mp4",)"
       R"("quality":"Final"})",
       "invalid type: integer `4`, expected a string"},
      {R"({"clips":{},"output_path":"/o/x.mp4","quality":"Final"})", "invalid type: map, expected a sequence"},
      {"null", "invalid type: null, expected struct SequenceRenderOptions"},
      {R"(["clips"])", "invalid type: sequence, expected struct SequenceRenderOptions"},
      {R"({"clips":[7],"output_path":"/o/x.mp4","quality":"Final"})",
       "invalid type: integer `7`, expected struct ClipInfo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(refusal_of<SequenceRenderOptions>(c.json), c.refusal);
  }
}

TEST(RenderQualityReader, NameOrOneKeyObjectWithNull) {
  struct Case {
    std::string quality;
    std::optional<RenderQuality> read;
    std::string refusal;
  };
  // Besides the plain name, an object with the name as its single key and null as its value is
  // accepted. Names are case-sensitive. The number of keys is checked before anything else in the
  // object, so two valid names together are refused like none at all.
  const Case cases[] = {
      {R"("Preview")", RenderQuality::Preview, ""},
      {R"("Final")", RenderQuality::Final, ""},
      {R"({"Final":null})", RenderQuality::Final, ""},
      {R"({"Preview":null})", RenderQuality::Preview, ""},
      {R"("final")", std::nullopt, "unknown variant `final`, expected `Preview` or `Final`"},
      {R"({"final":null})", std::nullopt, "unknown variant `final`, expected `Preview` or `Final`"},
      {R"({"Final":1})", std::nullopt, "invalid type: integer `1`, expected unit variant"},
      {R"({})", std::nullopt, "invalid value: map, expected map with a single key"},
      {R"({"Final":null,"Preview":null})", std::nullopt, "invalid value: map, expected map with a single key"},
      {"1", std::nullopt, "invalid type: integer `1`, expected enum RenderQuality"},
      {"null", std::nullopt, "invalid type: null, expected enum RenderQuality"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    std::optional<SequenceRenderOptions> read;
    // The clip list is empty because the reader accepts that; here only the quality can cause a
    // refusal.
    const std::string json = R"({"clips":[],"output_path":"/o/x.mp4","quality":)" + c.quality + "}";
    EXPECT_EQ(refusal_of<SequenceRenderOptions>(json, &read), c.refusal);
    // Cases without an expected value are refusals, where `read` is still empty and must not be
    // dereferenced.
    if (c.read) {
      ASSERT_TRUE(read);
      EXPECT_EQ(read->quality, *c.read);
    }
    // Read from text (a stored or relayed request) the same way.
    const auto from_text = common::read_json_text<RenderQuality>(c.quality);
    EXPECT_EQ(from_text ? "" : from_text.error().message, c.refusal);
  }
}

TEST(VerticalSequenceRenderOptionsReader, ClipsWithOptionalCropCentre) {
  struct Case {
    std::string json;
    std::string refusal;
  };
  // The crop centre and the video type may be left out, and the second clip also shows null for
  // the type. A music start without a music path is accepted by the reader. Type errors name the
  // vertical records, not the plain ones.
  const Case cases[] = {
      {R"({"clips":[{"path":"/a.mp4","trim_in":0,"trim_out":8,"crop_center_x":0.25},)"
       R"({"path":"/b.mp4","trim_in":2,"trim_out":4,"video_type":null}],"output_path":"/o/r.mp4"})",
       ""},
      {R"({"clips":[],"output_path":"/o/r.mp4","music_path":null,"music_start_offset":3})", ""},
      {R"({"clips":[],"music_path":"/m.mp3"})", "missing field `output_path`"},
      {R"({"clips":[{"path":"/a.mp4","trim_in":0}],"output_path":"/o/r.mp4"})", "missing field `trim_out`"},
      {R"({"clips":[{"path":"/a.mp4","trim_in":0,"trim_out":8,"crop_center_x":"mid"}],"output_path":"/o/r.mp4"})",
       "invalid type: string \"mid\", expected f64"},
      {R"({"clips":[1],"output_path":"/o/r.mp4"})", "invalid type: integer `1`, expected struct VerticalClipInfo"},
      {"[]", "invalid type: sequence, expected struct VerticalSequenceRenderOptions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::optional<VerticalSequenceRenderOptions> read;
    EXPECT_EQ(refusal_of<VerticalSequenceRenderOptions>(c.json, &read),
              c.refusal);
  }
  std::optional<VerticalSequenceRenderOptions> read;
  // The first case is read once more for its field values; its refusal text was already checked in
  // the loop.
  refusal_of<VerticalSequenceRenderOptions>(cases[0].json, &read);
  ASSERT_TRUE(read);
  // The first clip gives a crop centre of 0.25 and the second leaves it out, which must stay empty
  // rather than become a number such as 0.
  EXPECT_EQ(read->clips.at(0).crop_center_x, 0.25);
  EXPECT_FALSE(read->clips.at(1).crop_center_x);
  EXPECT_FALSE(read->music_start_offset);
}

// A member without enclosing braces, like kMinimal, to be joined with others by commas. Only the
// exit time is given of the optional markers.
const std::string kMarkers = R"("markers":{"trim_in":10,"trim_out":70,"exit_time":25})";

TEST(RenderOptionsReader, RequiredKeysOptionalMusicSync) {
  struct Case {
    std::string members;
    std::string refusal;
  };
  const std::string base = R"("video_path":"/v/a.mp4","output_path":"/o/x.mp4",)" + kMarkers;
  // music_sync may be null or left out as a whole, but once given it needs its numbers: a null
  // fade_out_at is a type error and an absent one a missing field. include_watermark has no
  // default, so leaving it out and giving null are both refused, with different messages. The
  // cases near the end leave out `base` because they need the markers or the video path to be
  // missing.
  const Case cases[] = {
      {base + R"(,"quality":"Preview","include_watermark":false)", ""},
      {base + R"(,"quality":"Final","include_watermark":true,"music_path":null,"music_sync":null)", ""},
      {base + R"(,"quality":"Final","include_watermark":true,"music_sync":{"music_start_offset":27,)"
              R"("fade_out_at":57,"drop_lands_at":15,"total_duration":60})",
       ""},
      {base + R"(,"quality":"Final","include_watermark":true,"music_sync":{"music_start_offset":27,)"
              R"("fade_out_at":null,"drop_lands_at":15,"total_duration":60})",
       "invalid type: null, expected f64"},
      {base + R"(,"quality":"Final","include_watermark":true,"music_sync":{"music_start_offset":27})",
       "missing field `fade_out_at`"},
      {base + R"(,"quality":"Final")", "missing field `include_watermark`"},
      {base + R"(,"quality":"Final","include_watermark":null)", "invalid type: null, expected a boolean"},
      {base + R"(,"include_watermark":false)", "missing field `quality`"},
      {R"("video_path":"/v/a.mp4","output_path":"/o/x.mp4","quality":"Final","include_watermark":false)",
       "missing field `markers`"},
      {R"("video_path":"/v/a.mp4","output_path":"/o/x.mp4","markers":{"trim_in":1},"quality":"Final",)"
       R"("include_watermark":false)",
       "missing field `trim_out`"},
      {R"("output_path":"/o/x.mp4",)" + kMarkers + R"(,"quality":"Final","include_watermark":false)",
       "missing field `video_path`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    EXPECT_EQ(refusal_of<RenderOptions>("{" + c.members + "}"), c.refusal);
  }
  EXPECT_EQ(refusal_of<RenderOptions>("5"),
            "invalid type: integer `5`, expected struct RenderOptions");

  std::optional<RenderOptions> read;
  // Case 2 is the accepted one with a filled music_sync, so cases added above it would shift this
  // index.
  refusal_of<RenderOptions>("{" + cases[2].members + "}", &read);
  // The record is tested before its music_sync, since looking into an empty optional is undefined.
  ASSERT_TRUE(read && read->music_sync);
  EXPECT_EQ(read->music_sync->music_start_offset, 27.0);
  EXPECT_EQ(read->markers.exit_time, 25.0);
}

// Markers and track are also read as arguments of their own, outside a render options record, and
// follow the same rules: a null exit time is the same as none, and a number in quotes is refused.
TEST(MusicSyncArgumentReaders, MarkersAndTrack) {
  std::optional<state::VideoMarkers> markers;
  EXPECT_EQ(refusal_of<state::VideoMarkers>(R"({"trim_in":0,"trim_out":12.5,"exit_time":null})",
                                            &markers),
            "");
  EXPECT_FALSE(markers->exit_time);
  EXPECT_EQ(refusal_of<state::VideoMarkers>(R"({"trim_in":0,"trim_out":1,"exit_time":"3"})"),
            "invalid type: string \"3\", expected f64");
  // Of the several fields missing here, `name` is the one reported.
  EXPECT_EQ(refusal_of<state::MusicTrack>(R"({"id":"t"})"), "missing field `name`");
}

}  // namespace
}  // namespace sorvane::render
