// The picture and metadata commands as the command table runs them, on the
// fake engine: argument checks before any path or engine work, the path
// policy, what reaches the engine, the files answered and the filmstrip cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "command_sandbox.h"
#include "engine/fake/fake_engine_control.h"
#include "log_capture.h"
#include "native/filmstrip_frames.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;
namespace fake = sorvane::engine::fake;
using fake::Entry;

// A thumbnail answer that writes the JPEG the engine reports.
fake::Answer writes_still() {
  fake::Answer answer = fake::Answer::with_code(0);
  answer.effect = [](const fake::Call& call) { std::ofstream(*call.text(1)) << "\xFF\xD8\xFF"; };
  return answer;
}

// A filmstrip answer that writes frames 0 to count - 1 and reports them.
fake::Answer writes_frames() {
  fake::Answer answer = fake::Answer::with_code(0);
  answer.effect = [](const fake::Call& call) {
    for (int32_t i = 0; i < call.integer(2); ++i) {
      std::ofstream(fs::path(*call.text(1)) / native::filmstrip_frame_name(i)) << "\xFF\xD8\xFF";
    }
  };
  return answer;
}

class FrameCommands : public testing::CommandSandbox {
 protected:
  FrameCommands() {
    fake::reset();
    fs::create_directories(at("home/clips"));
    write("home/clips/jump.mp4", "video");
    write("outside/jump.mp4", "video");
  }
  ~FrameCommands() override { fake::reset(); }

  std::string canonical(const std::string& relative) const {
    return fs::weakly_canonical(at(relative)).string();
  }
  void expect_refused(const shell::Answer& answer, const std::string& text) const {
    EXPECT_FALSE(answer.resolved) << answer.value;
    EXPECT_EQ(answer.value, text);
  }
};

TEST_F(FrameCommands, ArgumentsAreCheckedBeforeAnyPathOrEngineWork) {
  const std::string outside = at("outside/jump.mp4");
  const std::string missing_folder = at("outside/none/x");
  struct Case {
    const char* command;
    nlohmann::json args;
    const char* text;
  };
  const Case cases[] = {
      {"extract_frame", {{"videoPath", outside}, {"timestamp", -0.5}, {"outputPath", missing_folder}},
       "Invalid frame timestamp: -0.5"},
      {"extract_frame", {{"videoPath", outside}, {"timestamp", -1}, {"outputPath", missing_folder}},
       "Invalid frame timestamp: -1.0"},
      // Beyond any media length: once wrapped round to the first frame.
      {"extract_frame", {{"videoPath", outside}, {"timestamp", 1e17}, {"outputPath", missing_folder}},
       "Invalid frame timestamp: 1e17"},
      {"extract_frame", {{"videoPath", outside}, {"timestamp", 1e308}, {"outputPath", missing_folder}},
       "Invalid frame timestamp: 1e308"},
      {"extract_hero_stills", {{"videoPath", outside}, {"outputDir", missing_folder}, {"timestamps", std::vector<double>(25, 1.0)}},
       "Invalid still timestamp count: 25"},
      {"extract_hero_stills", {{"videoPath", outside}, {"outputDir", missing_folder}, {"timestamps", std::vector<double>{}}},
       "Invalid still timestamp count: 0"},
      {"extract_hero_stills", {{"videoPath", outside}, {"outputDir", missing_folder}, {"timestamps", {2.0, -1.0}}},
       "Invalid still timestamp: -1.0"},
      {"extract_hero_stills", {{"videoPath", outside}, {"outputDir", missing_folder}, {"timestamps", {2.0, 1e17}}},
       "Invalid still timestamp: 1e17"},
      {"generate_filmstrip", {{"videoPath", outside}, {"outputDir", missing_folder}, {"frameCount", 241}, {"duration", 10}},
       "Invalid filmstrip frame count: 241"},
      {"generate_filmstrip", {{"videoPath", outside}, {"outputDir", missing_folder}, {"frameCount", 0}, {"duration", 10}},
       "Invalid filmstrip frame count: 0"},
      {"generate_filmstrip", {{"videoPath", outside}, {"outputDir", missing_folder}, {"frameCount", 10}, {"duration", 0}},
       "Invalid video duration: 0.0"},
      {"generate_filmstrip", {{"videoPath", outside}, {"outputDir", missing_folder}, {"frameCount", 10}, {"duration", -2.5}},
       "Invalid video duration: -2.5"},
  };
  for (const Case& c : cases) expect_refused(run(c.command, c.args), c.text);
  EXPECT_TRUE(fake::calls().empty());
  EXPECT_FALSE(fs::exists(at("outside/none")));

  // A frame count with a fraction is a malformed argument.
  const shell::Answer fraction = run("generate_filmstrip", {{"videoPath", outside}, {"outputDir", missing_folder},
                                                            {"frameCount", 2.5}, {"duration", 10}});
  EXPECT_FALSE(fraction.resolved);
  EXPECT_TRUE(fraction.value.get<std::string>().starts_with("invalid args `frameCount`")) << fraction.value;
}

// The video is read inside the allowed roots; the frames are written only
// where the page keeps them, under a JPEG name: never over a file of the
// operator's, a start-up file, or an autostart folder.
TEST_F(FrameCommands, VideoAndOutputsAreConfinedToTheirPlaces) {
  const std::string video = at("home/clips/jump.mp4");
  const std::string data = at("data/video.sorvane.desktop");
  write("home/.bashrc", "# the operator's own");
  write("home/holiday.jpg", "the operator's photo");
  const std::string folders = "(" + data + "/renders, " + data + "/thumbnails, " + data + "/filmstrips)";
  const std::string not_there = "it is not in a folder where Sorvane keeps frames " + folders;
  const std::string no_folder = "it is not a folder where Sorvane keeps frames " + folders;
  const std::string jpeg_name = "a frame is written only under a name ending in .jpg or .jpeg";
  struct Case {
    const char* command;
    nlohmann::json args;
    std::string text;
  };
  const Case cases[] = {
      {"extract_frame", {{"videoPath", at("outside/jump.mp4")}, {"timestamp", 0}, {"outputPath", data + "/renders/f.jpg"}},
       "Path is outside allowed directories: " + at("outside/jump.mp4")},
      {"extract_frame", {{"videoPath", video}, {"timestamp", 0}, {"outputPath", at("outside/f.jpg")}},
       "Refusing to write " + at("outside/f.jpg") + ": " + not_there},
      {"extract_frame", {{"videoPath", video}, {"timestamp", 0}, {"outputPath", at("home/holiday.jpg")}},
       "Refusing to write " + at("home/holiday.jpg") + ": " + not_there},
      {"get_video_thumbnail", {{"videoPath", video}, {"outputPath", at("home/.bashrc")}},
       "Refusing to write " + at("home/.bashrc") + ": " + jpeg_name},
      {"get_video_thumbnail", {{"videoPath", video}, {"outputPath", data + "/thumbnails/t.png"}},
       "Refusing to write " + data + "/thumbnails/t.png: " + jpeg_name},
      // No folder is made for a frame or a thumbnail below the page's folders.
      {"extract_frame", {{"videoPath", video}, {"timestamp", 0}, {"outputPath", data + "/renders/x/f.jpg"}},
       "Refusing to write " + data + "/renders/x/f.jpg: Parent directory does not exist"},
      {"extract_hero_stills", {{"videoPath", video}, {"outputDir", at("home/.config")}, {"timestamps", {1.0}}},
       "Refusing to write into " + at("home/.config") + ": " + no_folder},
      {"extract_hero_stills", {{"videoPath", video}, {"outputDir", data + "/music"}, {"timestamps", {1.0}}},
       "Refusing to write into " + data + "/music: " + no_folder},
      {"generate_filmstrip", {{"videoPath", video}, {"outputDir", at("home/strip")}, {"frameCount", 4}, {"duration", 3}},
       "Refusing to write into " + at("home/strip") + ": " + no_folder},
      {"generate_filmstrip", {{"videoPath", at("outside/jump.mp4")}, {"outputDir", data + "/filmstrips/jump"}, {"frameCount", 4}, {"duration", 3}},
       "Path is outside allowed directories: " + at("outside/jump.mp4")},
  };
  for (const Case& c : cases) expect_refused(run(c.command, c.args), c.text);
  EXPECT_TRUE(fake::calls().empty());
  EXPECT_FALSE(fs::exists(at("home/strip")));
  EXPECT_FALSE(fs::exists(at("home/.config")));
  EXPECT_EQ(read("home/.bashrc"), "# the operator's own");
}

TEST_F(FrameCommands, FrameAndThumbnailReachTheEngineAndAnswerTheWrittenFile) {
  const std::string video = at("home/clips/../clips/jump.mp4");  // handed on as sent
  fake::script(Entry::generate_thumbnail, writes_still());

  const shell::Answer frame = run("extract_frame", {{"videoPath", video}, {"timestamp", 0}, {"outputPath", at("data/video.sorvane.desktop/thumbnails/../thumbnails/f.jpg")}});
  ASSERT_TRUE(frame.resolved) << frame.value;
  EXPECT_EQ(frame.value, canonical("data/video.sorvane.desktop/thumbnails/f.jpg"));
  const shell::Answer thumb = run("get_video_thumbnail", {{"videoPath", video}, {"outputPath", at("data/video.sorvane.desktop/thumbnails/t.jpg")}});
  ASSERT_TRUE(thumb.resolved) << thumb.value;
  EXPECT_EQ(thumb.value, canonical("data/video.sorvane.desktop/thumbnails/t.jpg"));

  const auto calls = fake::calls(Entry::generate_thumbnail);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(*calls[0].text(0), video);
  EXPECT_EQ(*calls[0].text(1), canonical("data/video.sorvane.desktop/thumbnails/f.jpg"));
  EXPECT_EQ(calls[0].real(2), 0.0);
  EXPECT_EQ(calls[0].integer(3), 1920);
  EXPECT_EQ(calls[1].real(2), 1.0);
  EXPECT_EQ(calls[1].integer(3), 320);
}

TEST_F(FrameCommands, EngineFailuresAndMissingFilesAreAnswered) {
  const std::string video = at("home/clips/jump.mp4");
  const nlohmann::json frame_args = {{"videoPath", video}, {"timestamp", 2.5}, {"outputPath", at("data/video.sorvane.desktop/thumbnails/f.jpg")}};
  const nlohmann::json thumb_args = {{"videoPath", video}, {"outputPath", at("data/video.sorvane.desktop/thumbnails/t.jpg")}};

  fake::script(Entry::generate_thumbnail, fake::Answer::with_code(-2));
  expect_refused(run("extract_frame", frame_args), "Failed to save thumbnail image");
  fake::script(Entry::generate_thumbnail, fake::Answer::with_code(-1));
  expect_refused(run("get_video_thumbnail", thumb_args), "Failed to generate thumbnail");
  // The engine said it wrote the file, but nothing is there.
  fake::script(Entry::generate_thumbnail, fake::Answer::with_code(0));
  expect_refused(run("extract_frame", frame_args), "Frame extraction failed");
  expect_refused(run("get_video_thumbnail", thumb_args), "Thumbnail generation failed");
}

TEST_F(FrameCommands, HeroStillsKeepTheirPositionsAcrossAFailedTime) {
  testing::LogCapture log;
  fake::script(Entry::generate_thumbnail, {writes_still(), fake::Answer::with_code(-1), writes_still()});
  const shell::Answer answer = run("extract_hero_stills", {{"videoPath", at("home/clips/jump.mp4")},
                                                          {"outputDir", at("data/video.sorvane.desktop/renders/job_fallback_stills")},
                                                          {"timestamps", {0.0, 2.25, 7.5}}});
  ASSERT_TRUE(answer.resolved) << answer.value;
  const std::string folder = canonical("data/video.sorvane.desktop/renders/job_fallback_stills");

  // The stills are taken several at a time, so any of the times may have
  // drawn the failing answer: the second call made.
  const auto calls = fake::calls(Entry::generate_thumbnail);
  ASSERT_EQ(calls.size(), 3u);
  const std::map<double, std::pair<std::string, std::string>> by_time{
      {0.0, {folder + "/still_0001.jpg", "0.0"}},
      {2.25, {folder + "/still_0002.jpg", "2.2"}},
      {7.5, {folder + "/still_0003.jpg", "7.5"}}};
  for (const auto& call : calls) {
    ASSERT_EQ(by_time.count(call.real(2)), 1u);
    EXPECT_EQ(*call.text(1), by_time.at(call.real(2)).first);
    EXPECT_EQ(call.integer(3), 1920);
  }
  const double failed = calls[1].real(2);
  nlohmann::json written = nlohmann::json::array();
  for (const auto& [time, still] : by_time)
    if (time != failed) written.push_back(still.first);
  EXPECT_EQ(answer.value, written);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "warning Failed to extract still at " + by_time.at(failed).second +
                                 "s: Failed to generate thumbnail",
                             "info Extracted 2 hero stills from " + at("home/clips/jump.mp4")}));

  fake::script(Entry::generate_thumbnail, fake::Answer::with_code(-1));
  expect_refused(run("extract_hero_stills", {{"videoPath", at("home/clips/jump.mp4")},
                                             {"outputDir", at("data/video.sorvane.desktop/renders/job_none")},
                                             {"timestamps", {1.0}}}),
                 "Failed to extract any photo stills");
  EXPECT_TRUE(fs::is_directory(at("data/video.sorvane.desktop/renders/job_none")));  // what was made before a failure stays
}

TEST_F(FrameCommands, FilmstripIsReusedWhenEveryFrameIsOnDisk) {
  testing::LogCapture log;
  fake::script(Entry::generate_filmstrip, writes_frames());
  const std::string folder = canonical("data/video.sorvane.desktop/filmstrips/jump");
  auto strip = [&](int count) {
    return run("generate_filmstrip", {{"videoPath", at("home/clips/jump.mp4")}, {"outputDir", at("data/video.sorvane.desktop/filmstrips/jump")},
                                      {"frameCount", count}, {"duration", 12.5}});
  };
  auto frames = [&](int count) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; ++i) list.push_back(folder + "/" + native::filmstrip_frame_name(i));
    return list;
  };

  const shell::Answer first = strip(4);
  ASSERT_TRUE(first.resolved) << first.value;
  EXPECT_EQ(first.value, frames(4));
  const fake::Call call = fake::only_call(Entry::generate_filmstrip);
  EXPECT_EQ(*call.text(1), folder);
  EXPECT_EQ(call.integer(2), 4);
  EXPECT_EQ(call.integer(3), 160);

  EXPECT_EQ(strip(4).value, frames(4));
  EXPECT_EQ(strip(2).value, frames(2));
  EXPECT_EQ(fake::calls(Entry::generate_filmstrip).size(), 1u);
  EXPECT_EQ(strip(6).value, frames(6));
  EXPECT_EQ(fake::calls(Entry::generate_filmstrip).size(), 2u);

  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "info Generating filmstrip with 4 frames using native FFmpeg",
                             "info Generated 4 filmstrip frames (native)",
                             "info Filmstrip cache hit - returning 4 cached frames",
                             "info Filmstrip cache hit - returning 2 cached frames",
                             "info Generating filmstrip with 6 frames using native FFmpeg",
                             "info Generated 6 filmstrip frames (native)"}));

  fake::script(Entry::generate_filmstrip, fake::Answer::with_code(-1));
  EXPECT_EQ(strip(8).value, "Filmstrip generation failed with code: -1");
}

}  // namespace
}  // namespace sorvane::video
