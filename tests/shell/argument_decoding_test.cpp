// Decoding of command arguments: which invocations reach their handler with
// which values, and the exact rejection texts of those that do not.
#include "dispatch_test_support.h"
#include "shell/command_table.h"
#include "state/music_track.h"
#include "state/video_markers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace sorvane::shell {
namespace {

using testing::call;
using testing::NullAppHandle;

// Handlers that answer with what they received, so each case can see the
// decoded values. The bindings are the real table's for these commands.
CommandTable probe_table() {
  using Text = std::string;
  return {
      command("extract_frame", Runs::kBlockingTask,
              [](AppHandle&, Text video, double timestamp, Text output) {
                return ArgumentJson{video, timestamp, output};
              },
              app_handle, arg<Text>("videoPath"), arg<double>("timestamp"),
              arg<Text>("outputPath")),
      command("generate_filmstrip", Runs::kBlockingTask,
              [](Text, Text, std::uint32_t frames, double) { return frames; },
              arg<Text>("videoPath"), arg<Text>("outputDir"), arg<std::uint32_t>("frameCount"),
              arg<double>("duration")),
      command("scan_video_for_qr", Runs::kBlockingTask,
              [](Text, std::optional<double> scan_duration) { return scan_duration; },
              arg<Text>("videoPath"), optional<double>("scanDuration")),
      command("save_edit_session", Runs::kBlockingTask,
              [](const std::shared_ptr<HttpClient>&, ArgumentJson data,
                 std::optional<Text> token) { return ArgumentJson{data, token.has_value()}; },
              http_client, any_json("data"), optional<Text>("authToken")),
      command("upload_photos_batch", Runs::kBlockingTask,
              [](Text, std::vector<Text> photos, std::optional<Text>, std::optional<bool> upfront) {
                return ArgumentJson{photos, upfront ? ArgumentJson(*upfront) : ArgumentJson()};
              },
              arg<Text>("customerId"), arg<std::vector<Text>>("photoPaths"),
              optional<Text>("authToken"), optional<bool>("photosPurchasedUpfront")),
      command("extract_hero_stills", Runs::kBlockingTask,
              [](Text, Text, std::vector<double> timestamps) { return timestamps; },
              arg<Text>("videoPath"), arg<Text>("outputDir"),
              arg<std::vector<double>>("timestamps")),
      command("render_sequence", Runs::kBlockingTask, [](ArgumentJson options) { return options; },
              pending_record("options", "SequenceRenderOptions")),
      command("calculate_music_sync", Runs::kTask,
              [](state::VideoMarkers markers, state::MusicTrack track) {
                return ArgumentJson{markers.trim_out, markers.exit_time.value_or(-1), track.drop_time};
              },
              arg<state::VideoMarkers>("markers"), arg<state::MusicTrack>("track")),
  };
}

struct DecodingCase {
  const char* what;
  const char* command;
  const char* args;
  bool resolved;
  const char* answer;  // the resolved value as JSON, or the rejection text
};

const DecodingCase kCases[] = {
    {"all arguments present", "extract_frame",
     R"({"videoPath":"/a.mp4","timestamp":1.5,"outputPath":"/b.jpg"})", true,
     R"(["/a.mp4",1.5,"/b.jpg"])"},
    {"an integer is a real", "extract_frame",
     R"({"videoPath":"/a.mp4","timestamp":3,"outputPath":"/b.jpg"})", true, R"(["/a.mp4",3.0,"/b.jpg"])"},
    {"missing timestamp", "extract_frame", R"({"videoPath":"/a.mp4","outputPath":"/b.jpg"})", false,
     "invalid args `timestamp` for command `extract_frame`: command extract_frame missing "
     "required key timestamp"},
    {"the first refused argument decides", "extract_frame", R"({"videoPath":7})", false,
     "invalid args `videoPath` for command `extract_frame`: invalid type: integer `7`, expected "
     "a string"},
    {"null for a required text", "extract_frame",
     R"({"videoPath":null,"timestamp":1,"outputPath":"/b.jpg"})", false,
     "invalid args `videoPath` for command `extract_frame`: invalid type: null, expected a "
     "string"},
    {"arguments that are not an object", "extract_frame", R"(["/a.mp4",1,"/b.jpg"])", false,
     "invalid args `videoPath` for command `extract_frame`: command extract_frame missing "
     "required key videoPath"},
    {"extra keys are ignored", "extract_frame",
     R"({"videoPath":"/a.mp4","timestamp":0,"outputPath":"/b.jpg","authToken":"t","x":[1]})",
     true, R"(["/a.mp4",0.0,"/b.jpg"])"},
    {"frameCount 12", "generate_filmstrip",
     R"({"videoPath":"/a","outputDir":"/d","frameCount":12,"duration":4})", true, "12"},
    {"frameCount 12.5", "generate_filmstrip",
     R"({"videoPath":"/a","outputDir":"/d","frameCount":12.5,"duration":4})", false,
     "invalid args `frameCount` for command `generate_filmstrip`: invalid type: floating point "
     "`12.5`, expected u32"},
    {"frameCount -1", "generate_filmstrip",
     R"({"videoPath":"/a","outputDir":"/d","frameCount":-1,"duration":4})", false,
     "invalid args `frameCount` for command `generate_filmstrip`: invalid value: integer `-1`, "
     "expected u32"},
    {"frameCount beyond 32 bits", "generate_filmstrip",
     R"({"videoPath":"/a","outputDir":"/d","frameCount":4294967296,"duration":4})", false,
     "invalid args `frameCount` for command `generate_filmstrip`: invalid value: integer "
     "`4294967296`, expected u32"},
    {"optional argument missing", "scan_video_for_qr", R"({"videoPath":"/a"})", true, "null"},
    {"optional argument null", "scan_video_for_qr", R"({"videoPath":"/a","scanDuration":null})",
     true, "null"},
    {"optional argument present", "scan_video_for_qr", R"({"videoPath":"/a","scanDuration":20})",
     true, "20.0"},
    {"optional argument of the wrong type", "scan_video_for_qr",
     R"({"videoPath":"/a","scanDuration":"20"})", false,
     "invalid args `scanDuration` for command `scan_video_for_qr`: invalid type: string \"20\", "
     "expected f64"},
    {"any JSON value: null is passed on", "save_edit_session", R"({"data":null})", true,
     "[null,false]"},
    {"any JSON value: passed on unchanged, key order kept", "save_edit_session",
     R"({"data":{"z":1,"a":[true]},"authToken":"t"})", true, R"([{"z":1,"a":[true]},true])"},
    {"any JSON value: missing key", "save_edit_session", R"({"authToken":"t"})", false,
     "invalid args `data` for command `save_edit_session`: command save_edit_session missing "
     "required key data"},
    {"list of texts", "upload_photos_batch",
     R"({"customerId":"c","photoPaths":["/a.jpg","/b.jpg"],"photosPurchasedUpfront":true})", true,
     R"([["/a.jpg","/b.jpg"],true])"},
    {"list with an element of the wrong type", "upload_photos_batch",
     R"({"customerId":"c","photoPaths":["/a.jpg",1]})", false,
     "invalid args `photoPaths` for command `upload_photos_batch`: invalid type: integer `1`, "
     "expected a string"},
    {"a text where a list belongs", "upload_photos_batch",
     R"({"customerId":"c","photoPaths":"/a.jpg"})", false,
     "invalid args `photoPaths` for command `upload_photos_batch`: invalid type: string "
     "\"/a.jpg\", expected a sequence"},
    {"optional boolean of the wrong type", "upload_photos_batch",
     R"({"customerId":"c","photoPaths":[],"photosPurchasedUpfront":"yes"})", false,
     "invalid args `photosPurchasedUpfront` for command `upload_photos_batch`: invalid type: "
     "string \"yes\", expected a boolean"},
    {"list of reals takes integers", "extract_hero_stills",
     R"({"videoPath":"/a","outputDir":"/d","timestamps":[1,2.5]})", true, "[1.0,2.5]"},
    {"pending record argument null", "render_sequence", R"({"options":null})", false,
     "invalid args `options` for command `render_sequence`: invalid type: null, expected struct "
     "SequenceRenderOptions"},
    {"records read by their readers", "calculate_music_sync",
     R"({"markers":{"trim_in":1,"trim_out":30.5,"exit_time":null},"track":{"id":"t","name":"n",)"
     R"("file_url":"f","duration":120,"intro_end":8,"buildup_start":20,"drop_time":32,)"
     R"("outro_start":100,"bpm":128}})",
     true, "[30.5,-1.0,32.0]"},
    {"record missing a field", "calculate_music_sync",
     R"({"markers":{"trim_in":1},"track":{}})", false,
     "invalid args `markers` for command `calculate_music_sync`: missing field `trim_out`"},
    {"record of the wrong type", "calculate_music_sync", R"({"markers":[1,2]})", false,
     "invalid args `markers` for command `calculate_music_sync`: invalid type: sequence, expected "
     "struct VideoMarkers"},
};

TEST(ArgumentDecoding, DecodesOrRejectsEachCase) {
  NullAppHandle app;
  const CommandTable table = probe_table();
  Dispatcher dispatcher(table, app, nullptr, RuntimeSizing::for_processors(2));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto answer = call(dispatcher, c.command, c.args);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->resolved, c.resolved) << answer->value.dump();
    if (c.resolved) {
      EXPECT_EQ(answer->value.dump(), ArgumentJson::parse(c.answer).dump());
    } else {
      EXPECT_EQ(answer->value, c.answer);
    }
  }
}

// The real table refuses the same way before any handler runs, whether or
// not the handler is built yet.
TEST(ArgumentDecoding, RealTableRejectsBeforeTheHandler) {
  const struct {
    const char* command;
    const char* args;
    const char* rejection;
  } cases[] = {
      {"extract_frame", R"({"videoPath":"/a.mp4","outputPath":"/b.jpg"})",
       "invalid args `timestamp` for command `extract_frame`: command extract_frame missing "
       "required key timestamp"},
      {"generate_filmstrip", R"({"videoPath":"/a","outputDir":"/d","frameCount":12.5,"duration":4})",
       "invalid args `frameCount` for command `generate_filmstrip`: invalid type: floating point "
       "`12.5`, expected u32"},
      {"generate_filmstrip", R"({"videoPath":"/a","outputDir":"/d","frameCount":-1,"duration":4})",
       "invalid args `frameCount` for command `generate_filmstrip`: invalid value: integer `-1`, "
       "expected u32"},
      {"save_edit_session", R"({})",
       "invalid args `data` for command `save_edit_session`: command save_edit_session missing "
       "required key data"},
      {"log_frontend", R"({"level":"info","message":5})",
       "invalid args `message` for command `log_frontend`: invalid type: integer `5`, expected a "
       "string"},
      {"log_frontend", R"({"message":"m"})",
       "invalid args `level` for command `log_frontend`: command log_frontend missing required "
       "key level"},
  };
  NullAppHandle app;
  Dispatcher dispatcher(command_table(), app, nullptr, RuntimeSizing::for_processors(2));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto answer = call(dispatcher, c.command, c.args);
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->resolved);
    EXPECT_EQ(answer->value, c.rejection);
  }
}

}  // namespace
}  // namespace sorvane::shell
