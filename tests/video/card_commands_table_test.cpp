// The drive and scan commands as the command table runs them: argument keys,
// injected handle and answers as the page receives them.
#include <gtest/gtest.h>

#include "../support/scoped_env.h"
#include "../support/temp_folder.h"
#include "card_tree.h"
#include "engine/fake/fake_engine_control.h"
#include "recording_app_handle.h"
#include "shell/command_table.h"
#include "shell/task_runtime.h"

namespace sorvane::video {
namespace {

// Runs commands by name through the shell's own table. A temporary folder serves as the volumes
// root, and a recording handle takes the place of the app, so a test can look at grants and events
// afterwards.
class CardCommands : public ::testing::Test {
 protected:
  CardCommands() {
    engine::fake::reset();
    env.set("SORVANE_VOLUMES_ROOT", folder.path().string());
  }
  // The body of a destructor runs before any member is destroyed, so the runtime stops while the
  // handle, the environment and the folder still exist.
  ~CardCommands() override { runtime.shutdown(); }

  shell::Answer run(std::string_view name, const char* args) {
    for (const shell::CommandSpec& command : shell::command_table()) {
      if (command.name == name) {
        const shell::CommandServices services{app, nullptr, runtime};
        return command.run(shell::ArgumentJson::parse(args), services);
      }
    }
    // A fatal assertion cannot be used in a function that returns a value, so an unknown name
    // records a failure and gives back an empty answer.
    ADD_FAILURE() << "no command " << name;
    return {};
  }

  std::string card() const { return (folder.path() / "CARD").string(); }

  sorvane::testing::TempFolder folder;
  sorvane::testing::ScopedEnv env;
  testing::RecordingAppHandle app;
  shell::TaskRuntime runtime{shell::RuntimeSizing{1, 2, std::chrono::milliseconds(100)}};
};

TEST_F(CardCommands, DetectionListsACardShapedFolderAsACameraCard) {
  testing::write_file(folder.path() / "CARD/DCIM/100GOPRO/GX010001.MP4", 10);
  const shell::Answer answer = run("detect_removable_drives", "{}");
  ASSERT_TRUE(answer.resolved) << answer.value;
  // The answer is compared as dumped text, which pins the order of the keys as well as their
  // values.
  EXPECT_EQ(answer.value.dump(),
            R"([{"path":")" + card() +
                R"(","name":"CARD","is_camera_card":true,"video_count":1,"photo_count":0,"media_bytes":10}])");
}

TEST_F(CardCommands, ScansTakeThePagesKeysAndGrantThroughTheInjectedHandle) {
  testing::write_file(folder.path() / "CARD/DCIM/100GOPRO/GX010001.MP4");
  const std::string args = R"({"drivePath": ")" + card() + R"("})";
  const shell::Answer card_scan = run("scan_sd_card_for_media", args.c_str());
  ASSERT_TRUE(card_scan.resolved) << card_scan.value;
  EXPECT_EQ(card_scan.value["videos"][0]["duration"], nullptr);
  // The one grant recorded here shows that the handle placed in CommandServices is the one the
  // scan used.
  EXPECT_EQ(app.granted().size(), 1u);

  // Folder scans read their argument from "path", while the card scans read theirs from
  // "drivePath".
  const std::string folder_args = R"({"path": ")" + card() + R"("})";
  for (const char* name : {"scan_directory_for_media", "scan_directory_for_media_fast",
                           "scan_directory_for_videos"}) {
    EXPECT_TRUE(run(name, folder_args.c_str()).resolved) << name;
  }
  const shell::Answer videos = run("scan_sd_card_for_videos", args.c_str());
  ASSERT_TRUE(videos.resolved);
  // The videos-only scan answers with a bare array, unlike the media scan above, whose answer
  // holds its list under "videos".
  EXPECT_TRUE(videos.value.is_array());

  const std::string no_card = (folder.path() / "NO_CARD").string();
  const shell::Answer missing = run("scan_sd_card_for_media", (R"({"drivePath": ")" + no_card + R"("})").c_str());
  EXPECT_FALSE(missing.resolved);
  // A refused command carries its error text in the same value field that holds the result of a
  // resolved one.
  EXPECT_EQ(missing.value, "No camera media found on drive: " + no_card);
}

// A card under the volumes root is copied with events, verified, and can be
// formatted afterwards through the environment's fake disk utility.
TEST_F(CardCommands, ACardIsCopiedThenEjectedAndFormattedThroughTheTable) {
  const auto clip = testing::write_file(folder.path() / "CARD/DCIM/100GOPRO/GX010001.MP4", 10);
  // HOME is moved into the temporary folder so that the destination below, home/imports, lies
  // under the home folder the commands see.
  env.set("HOME", (folder.path() / "home").string());
  const nlohmann::json copy_args{{"files", {clip.string()}},
                                 {"destinationDir", (folder.path() / "home/imports").string()},
                                 {"copyJobId", "copy:CARD:1:abcdef"}};
  const shell::Answer copied = run("copy_files_to_directory", copy_args.dump().c_str());
  ASSERT_TRUE(copied.resolved) << copied.value;
  EXPECT_EQ(copied.value[0]["filename"], "GX010001.MP4");
  EXPECT_EQ(copied.value[0]["verified"], true);
  std::vector<std::string> events;
  for (const auto& event : app.events()) events.push_back(event.name);
  // One small file gives a progress event on each side of its completion event. The job id in the
  // arguments matters here, as copies made without one send no events.
  EXPECT_EQ(events, (std::vector<std::string>{"media-copy-progress", "media-copy-file-complete",
                                              "media-copy-progress"}));

  const std::string drive = R"({"drivePath": ")" + card() + R"("})";
  // Ejecting leaves the folder and its copy record in place, so the format that follows can still
  // pass its checks.
  EXPECT_TRUE(run("eject_removable_drive", drive.c_str()).resolved);
  const std::string format_args = R"({"drivePath": ")" + card() + R"(", "volumeName": "CARD"})";
  const shell::Answer formatted = run("format_removable_drive", format_args.c_str());
  ASSERT_TRUE(formatted.resolved) << formatted.value;
  EXPECT_EQ(formatted.value, nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(card()));
  // The first format emptied the folder and used up the record, so the same call is now refused.
  EXPECT_FALSE(run("format_removable_drive", format_args.c_str()).resolved);
}

}  // namespace
}  // namespace sorvane::video
