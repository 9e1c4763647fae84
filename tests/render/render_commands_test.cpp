// The render subsystem's lines of the application's command table: the
// music sync answers, and the option records refuse malformed options before
// any handler runs.
#include "shell/command_table.h"
#include "shell/dispatcher.h"

#include <gtest/gtest.h>

#include "../shell/dispatch_test_support.h"
#include "../support/scoped_env.h"
#include "../support/temp_folder.h"

namespace sorvane::render {
namespace {

// The text is a bare "track" member without outer braces, so each test can join it to its own
// markers and close the object itself.
const std::string kTrack =
    R"("track":{"id":"t","name":"Freefall","file_url":"u","duration":180,"intro_end":8,"buildup_start":20,)"
    R"("drop_time":42,"outro_start":150})";

// The dispatcher gets the real command table, so the tests cover the whole way from JSON text
// through the option readers to the handler. It is given app when it is built, so app must be
// declared before it.
class RenderCommands : public ::testing::Test {
 protected:
  shell::testing::NullAppHandle app;
  shell::Dispatcher dispatcher{shell::command_table(), app, nullptr, shell::RuntimeSizing::for_processors(2)};
};

TEST_F(RenderCommands, MusicSyncAnswersItsRecord) {
  // The exit lies 25 - 10 = 15 s into the trimmed clip, where the drop must land. The track's drop
  // is at 42 s, so the music starts at 42 - 15 = 27 s. The clip lasts 70 - 10 = 60 s and the fade
  // is set 3 s before its end, at 57.
  const auto answer = shell::testing::call(
      dispatcher, "calculate_music_sync", R"({"markers":{"trim_in":10,"trim_out":70,"exit_time":25},)" + kTrack + "}");
  ASSERT_TRUE(answer && answer->resolved) << (answer ? answer->value.dump() : "unhandled");
  EXPECT_EQ(answer->value.dump(),
            R"({"music_start_offset":27.0,"fade_out_at":57.0,"drop_lands_at":15.0,"total_duration":60.0})");
}

TEST_F(RenderCommands, MalformedArgumentsAreRefusedWithTheReadersText) {
  struct Case {
    const char* command;
    std::string args;
    std::string rejection;
  };
  // Variant names are matched with their case, so "final" is refused. A null replay_clip_index is
  // refused as a wrong type, although the case above it leaves the field out without complaint
  // about it. The text names the argument, the command and the first problem found.
  const Case cases[] = {
      {"calculate_music_sync", R"({"markers":{"trim_in":1},)" + kTrack + "}",
       "invalid args `markers` for command `calculate_music_sync`: missing field `trim_out`"},
      {"render_sequence", R"({"options":{"clips":[],"output_path":"/o/x.mp4","quality":"final"}})",
       "invalid args `options` for command `render_sequence`: unknown variant `final`, expected `Preview` or `Final`"},
      {"render_sequence",
       R"({"options":{"clips":[],"output_path":"/o/x.mp4","quality":"Final","replay_clip_index":null}})",
       "invalid args `options` for command `render_sequence`: invalid type: null, expected i32"},
      {"render_preview",
       R"({"options":{"video_path":"/v.mp4","output_path":"/o/x.mp4","markers":{"trim_in":0,"trim_out":5},)"
       R"("quality":"Preview"}})",
       "invalid args `options` for command `render_preview`: missing field `include_watermark`"},
      {"render_final", R"({"options":null})",
       "invalid args `options` for command `render_final`: invalid type: null, expected struct RenderOptions"},
      {"render_vertical_sequence", R"({"options":{"clips":[{"path":"/a.mp4","trim_in":0}],"output_path":"/o/r.mp4"}})",
       "invalid args `options` for command `render_vertical_sequence`: missing field `trim_out`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const auto answer = shell::testing::call(dispatcher, c.command, c.args);
    // No answer at all would mean that the command is unknown to the dispatcher, which is a
    // different failure from a refusal.
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->resolved);
    EXPECT_EQ(answer->value, c.rejection);
  }
}

// Music that is neither a file here nor an https address refuses the render
// instead of leaving it silent.
TEST_F(RenderCommands, MusicThatCannotBeHadRefusesTheRender) {
  sorvane::testing::TempFolder home;
  sorvane::testing::ScopedEnv env;
  env.set("HOME", home.path().string());
  // Neither this folder nor the clip a.mp4 below is created, and /o is no renders folder. Getting
  // the music text all the same shows that the music is checked before those.
  const std::string song = (home.path() / "nowhere/song.m4a").string();
  const std::string clip = R"("clips":[{"path":")" + (home.path() / "a.mp4").string() +
                           R"(","trim_in":0,"trim_out":1}],"output_path":"/o/r.mp4")";
  const std::string text = "Music track not found: " + song + " (neither a file on this computer nor an https address)";
  for (const char* command : {"render_sequence", "render_vertical_sequence"}) {
    SCOPED_TRACE(command);
    const auto answer = shell::testing::call(
        dispatcher, command, R"({"options":{)" + clip + R"(,"quality":"Final","music_path":")" + song + R"("}})");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->resolved);
    EXPECT_EQ(answer->value, text);
  }
}

}  // namespace
}  // namespace sorvane::render
