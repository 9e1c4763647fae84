// The metadata command on the fake engine: the path policy (roots and what
// the operator picked), the answer's fields and their JSON form, the grant
// of the file that was read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "command_sandbox.h"
#include "engine/fake/fake_engine_control.h"
#include "log_capture.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;
namespace fake = sorvane::engine::fake;
using fake::Entry;

constexpr const char* kEngineJson =
    R"({"duration": 12.5, "has_video": true, "width": 1920, "height": 1080, "fps": 0})";

class VideoMetadataCommand : public testing::CommandSandbox {
 protected:
  VideoMetadataCommand() {
    fake::reset();
    write("outside/jump.mp4", "video");
    // 2025-06-01T14:03:09Z
    const timespec times[2] = {{1748786589, 0}, {1748786589, 0}};
    ::utimensat(AT_FDCWD, at("outside/jump.mp4").c_str(), times, 0);
    fs::create_symlink(at("outside/jump.mp4"), at("outside/latest.mp4"));
    // The operator imported the folder through the file dialog.
    app.pick(at("outside"));
  }
  ~VideoMetadataCommand() override { fake::reset(); }
};

TEST_F(VideoMetadataCommand, AnswersAPickedClipAndGrantsTheFileItRead) {
  fake::script(Entry::get_video_metadata_json, fake::Answer::with_text(kEngineJson));
  const std::string sent = at("outside/../outside/latest.mp4");

  const shell::Answer first = run("get_video_metadata", {{"path", sent}});
  const shell::Answer second = run("get_video_metadata", {{"path", sent}});
  ASSERT_TRUE(first.resolved) << first.value;
  ASSERT_TRUE(second.resolved) << second.value;

  nlohmann::ordered_json answer = first.value;
  const std::string id = answer["id"];
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '4');
  EXPECT_NE(second.value["id"], id);
  answer["id"] = "-";
  EXPECT_EQ(answer.dump(), R"({"id":"-","path":")" + sent +
                               R"(","filename":"latest.mp4","duration":12.5,"width":1920,"height":1080,)"
                               R"("fps":30.0,"created_at":"2025-06-01T14:03:09","qr_code":null,)"
                               R"("customer_id":null,"customer_name":null})");
  nlohmann::ordered_json again = second.value;
  again["id"] = "-";
  EXPECT_EQ(again, answer);

  EXPECT_EQ(*fake::calls(Entry::get_video_metadata_json).at(0).text(0), sent);
  const std::string read = fs::canonical(at("outside/jump.mp4")).string();
  EXPECT_EQ(app.granted(), (std::vector<std::string>{read, read}));
}

TEST_F(VideoMetadataCommand, FailuresAnswerBeforeAnyGrant) {
  const shell::Answer missing = run("get_video_metadata", {{"path", at("outside/gone.mp4")}});
  EXPECT_FALSE(missing.resolved);
  EXPECT_EQ(missing.value, "Video file not found: " + at("outside/gone.mp4"));
  EXPECT_TRUE(fake::calls().empty());

  fake::script(Entry::get_video_metadata_json,
               fake::Answer::with_text(R"({"duration": 0, "has_video": true, "width": 1920, "height": 1080, "fps": 25})"));
  const shell::Answer unreadable = run("get_video_metadata", {{"path", at("outside/jump.mp4")}});
  EXPECT_FALSE(unreadable.resolved);
  EXPECT_EQ(unreadable.value, "Video has no readable duration");
  EXPECT_TRUE(app.granted().empty());
}

TEST_F(VideoMetadataCommand, AFileOutsideTheRootsAndWhatWasPickedIsNeitherReadNorGranted) {
  fake::script(Entry::get_video_metadata_json, fake::Answer::with_text(kEngineJson));
  fs::create_directories(at("private"));
  write("private/id_rsa.asc", "-----BEGIN PGP PRIVATE KEY BLOCK-----");
  fs::create_symlink(at("private/id_rsa.asc"), at("outside/innocent.mp4"));
  for (const std::string& path :
       {at("private/id_rsa.asc"), at("private/missing.mp4"), at("outside/innocent.mp4"), std::string("/etc/passwd")}) {
    const shell::Answer answer = run("get_video_metadata", {{"path", path}});
    EXPECT_FALSE(answer.resolved) << path;
    EXPECT_EQ(answer.value, "Path is outside allowed directories: " + path) << path;
  }
  EXPECT_TRUE(fake::calls().empty());
  EXPECT_TRUE(app.granted().empty());
}

TEST_F(VideoMetadataCommand, ARefusedGrantIsOnlyLogged) {
  testing::LogCapture log;
  fake::script(Entry::get_video_metadata_json, fake::Answer::with_text(kEngineJson));
  app.refuse("jump.mp4");
  const shell::Answer answer = run("get_video_metadata", {{"path", at("outside/jump.mp4")}});
  ASSERT_TRUE(answer.resolved) << answer.value;
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].starts_with("warning Failed to allow asset protocol access for ")) << log.lines()[0];
  EXPECT_NE(log.lines()[0].find("(video metadata): refused by scope"), std::string::npos);
}

}  // namespace
}  // namespace sorvane::video
