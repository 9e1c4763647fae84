// Every command of the table that reads a file or folder the page names
// reads only inside the allowed roots or what the operator picked, and its
// refusal names the path and never tells whether something outside exists.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../video/command_sandbox.h"
#include "engine/fake/fake_engine_control.h"

namespace sorvane::shell {
namespace {

namespace fs = std::filesystem;
namespace fake = sorvane::engine::fake;
using Json = nlohmann::json;

constexpr const char* kOutside = "Path is outside allowed directories: ";

class CommandReads : public video::testing::CommandSandbox {
 protected:
  CommandReads() {
    fake::reset();
    fs::create_directories(at("home/renders"));
    fs::create_directories(at("outside/imports/DCIM/100GOPRO"));
    write("outside/imports/DCIM/100GOPRO/GX010001.MP4", "video");
    write("outside/secret.mp4", "video");
    write("outside/secret.jpg", "\xFF\xD8\xFF secret");
    write("home/clip.mp4", "video");
  }
  ~CommandReads() override { fake::reset(); }

  // One read of `path` by a command, with whatever else the command needs
  // lying inside the roots.
  struct Read {
    const char* command;
    std::function<Json(const std::string& path)> args;
  };

  std::vector<Read> file_reads() const {
    const std::string clip = at("home/clip.mp4");
    const std::string output = at("home/renders/out.mp4");
    const auto clips = [](const std::string& path) {
      return Json::array({{{"path", path}, {"trim_in", 0}, {"trim_out", 2}}});
    };
    const auto single = [=](const std::string& video, const Json& music) {
      Json options{{"video_path", video}, {"output_path", output}, {"markers", {{"trim_in", 0}, {"trim_out", 2}}},
                   {"quality", "Preview"}, {"include_watermark", false}};
      if (!music.is_null()) options["music_path"] = music;
      return Json{{"options", options}};
    };
    return {
        {"scan_video_for_qr", [](const std::string& p) { return Json{{"videoPath", p}}; }},
        {"decode_qr_from_frame", [](const std::string& p) { return Json{{"imagePath", p}}; }},
        {"detect_canopy_speech", [](const std::string& p) { return Json{{"videoPath", p}}; }},
        {"detect_canopy_speech_band", [](const std::string& p) { return Json{{"videoPath", p}}; }},
        {"detect_skydive_moments", [](const std::string& p) { return Json{{"videoPath", p}}; }},
        {"export_gpmf_track", [](const std::string& p) { return Json{{"videoPath", p}}; }},
        {"get_video_metadata", [](const std::string& p) { return Json{{"path", p}}; }},
        {"check_file_exists", [](const std::string& p) { return Json{{"filePath", p}}; }},
        {"read_image_base64", [](const std::string& p) { return Json{{"path", p}}; }},
        {"extract_frame", [=, this](const std::string& p) {
           return Json{{"videoPath", p}, {"timestamp", 1}, {"outputPath", at("home/frame.jpg")}};
         }},
        {"get_video_thumbnail", [=, this](const std::string& p) {
           return Json{{"videoPath", p}, {"outputPath", at("home/thumb.jpg")}};
         }},
        {"extract_hero_stills", [=, this](const std::string& p) {
           return Json{{"videoPath", p}, {"outputDir", at("home/stills")}, {"timestamps", {1.0}}};
         }},
        {"generate_filmstrip", [=, this](const std::string& p) {
           return Json{{"videoPath", p}, {"outputDir", at("home/strip")}, {"frameCount", 4}, {"duration", 3}};
         }},
        {"render_sequence", [=, this](const std::string& p) {
           return Json{{"options", {{"clips", clips(p)}, {"output_path", output}, {"quality", "Preview"}}}};
         }},
        {"render_sequence", [=, this](const std::string& p) {
           return Json{{"options", {{"clips", clips(clip)}, {"output_path", output}, {"quality", "Preview"},
                                    {"music_path", p}}}};
         }},
        {"render_sequence", [=, this](const std::string& p) {
           return Json{{"options", {{"clips", clips(clip)}, {"output_path", output}, {"quality", "Preview"},
                                    {"music_paths", {p}}}}};
         }},
        {"render_sequence", [=, this](const std::string& p) {
           return Json{{"options", {{"clips", clips(clip)}, {"output_path", output}, {"quality", "Final"},
                                    {"logo_path", p}}}};
         }},
        {"render_preview", [=, this](const std::string& p) { return single(p, nullptr); }},
        {"render_final", [=, this](const std::string& p) { return single(p, nullptr); }},
        {"render_final", [=, this](const std::string& p) { return single(clip, p); }},
        {"render_vertical_sequence", [=, this](const std::string& p) {
           return Json{{"options", {{"clips", clips(p)}, {"output_path", output}}}};
         }},
        {"render_vertical_sequence", [=, this](const std::string& p) {
           return Json{{"options", {{"clips", clips(clip)}, {"output_path", output}, {"music_path", p}}}};
         }},
        {"render_vertical_reel", [=, this](const std::string& p) {
           return Json{{"inputPath", p}, {"trimStart", 0}, {"trimDuration", 2}, {"musicOffset", 0},
                       {"outputPath", at("home/renders/reel.mp4")}};
         }},
        {"upload_video", [](const std::string& p) { return Json{{"customerId", "c1"}, {"videoPath", p}}; }},
        {"upload_photo", [](const std::string& p) { return Json{{"customerId", "c1"}, {"photoPath", p}}; }},
        {"upload_photos_batch", [](const std::string& p) { return Json{{"customerId", "c1"}, {"photoPaths", {p}}}; }},
        {"upload_thumbnail", [](const std::string& p) {
           return Json{{"customerId", "c1"}, {"imagePath", p}, {"variant", "poster"}};
         }},
    };
  }

  std::vector<Read> folder_reads() const {
    return {
        {"scan_directory_for_media", [](const std::string& p) { return Json{{"path", p}}; }},
        {"scan_directory_for_media_fast", [](const std::string& p) { return Json{{"path", p}}; }},
        {"scan_directory_for_videos", [](const std::string& p) { return Json{{"path", p}}; }},
        {"scan_sd_card_for_media", [](const std::string& p) { return Json{{"drivePath", p}}; }},
        {"scan_sd_card_for_videos", [](const std::string& p) { return Json{{"drivePath", p}}; }},
    };
  }

  // Whether it is there or not, a path outside gets one answer: the refusal
  // naming it. Nothing reaches the engine and nothing is granted.
  void expect_refused_alike(const std::vector<Read>& reads, const std::vector<std::string>& paths) {
    for (const Read& read : reads) {
      for (const std::string& path : paths) {
        SCOPED_TRACE(std::string(read.command) + " " + path);
        const Answer answer = run(read.command, read.args(path));
        EXPECT_FALSE(answer.resolved) << answer.value;
        EXPECT_EQ(answer.value, kOutside + path);
      }
    }
    EXPECT_TRUE(fake::calls().empty()) << fake::entry_name(fake::calls().at(0).entry);
    EXPECT_TRUE(app.granted().empty());
  }
};

TEST_F(CommandReads, FilesOutsideAreRefusedAlikeWhetherOrNotTheyExist) {
  fs::create_symlink(at("outside/secret.mp4"), at("home/innocent.mp4"));
  expect_refused_alike(file_reads(), {at("outside/secret.mp4"), at("outside/secret.jpg"), at("outside/missing.mp4"),
                                      at("outside/no-folder/missing.mp4"), at("home/innocent.mp4"), "/etc/passwd",
                                      "/etc/no-such-folder/x.mp4"});
}

TEST_F(CommandReads, FoldersOutsideAreRefusedAlikeWhetherOrNotTheyExist) {
  fs::create_directory_symlink(at("outside/imports"), at("home/imports-link"));
  expect_refused_alike(folder_reads(), {at("outside/imports"), at("outside/gone"), at("outside/no/gone"),
                                        at("home/imports-link"), "/etc", "/etc/no-such-folder"});
}

// Inside, a missing folder is told missing; what the operator picked
// outside the roots is read as the roots are.
TEST_F(CommandReads, InsideAndWhatWasPickedAreRead) {
  EXPECT_EQ(run("scan_directory_for_media_fast", {{"path", at("home/gone")}}).value,
            "Directory does not exist: " + at("home/gone"));
  EXPECT_EQ(run("scan_sd_card_for_media", {{"drivePath", at("home/gone")}}).value,
            "No camera media found on drive: " + at("home/gone"));

  app.pick(at("outside/imports"));
  const Answer scanned = run("scan_directory_for_media_fast", {{"path", at("outside/imports")}});
  ASSERT_TRUE(scanned.resolved) << scanned.value;
  EXPECT_EQ(scanned.value["videos"].size(), 1u);
  const Answer card = run("scan_sd_card_for_media", {{"drivePath", at("outside/imports")}});
  ASSERT_TRUE(card.resolved) << card.value;
  EXPECT_EQ(card.value["videos"].size(), 1u);
}

// A link inside a folder the page may read is not a way out of it.
TEST_F(CommandReads, AVideoLinkedFromOutsideIsNotListed) {
  fs::create_directories(at("home/imports"));
  write("home/imports/own.mp4", "video");
  fs::create_symlink(at("outside/secret.mp4"), at("home/imports/secret.mp4"));
  fake::script(fake::Entry::get_video_metadata_json,
               fake::Answer::with_text(R"({"duration": 4.0, "has_video": true, "width": 64, "height": 64, "fps": 25})"));
  const Answer videos = run("scan_directory_for_videos", {{"path", at("home/imports")}});
  ASSERT_TRUE(videos.resolved) << videos.value;
  ASSERT_EQ(videos.value.size(), 1u);
  EXPECT_EQ(videos.value[0]["filename"], "own.mp4");

  // A card whose DCIM leads outside lists nothing from there.
  fs::create_directories(at("home/CARD"));
  fs::create_directory_symlink(at("outside/imports/DCIM"), at("home/CARD/DCIM"));
  EXPECT_EQ(run("scan_sd_card_for_media", {{"drivePath", at("home/CARD")}}).value,
            "No camera media found on drive: " + at("home/CARD"));
}

// Only a photo is read as one: the QR reader and the photo upload refuse
// other files by name before reading them.
TEST_F(CommandReads, PhotoReadersReadPhotosOnly) {
  write("home/notes.txt", "secret");
  EXPECT_EQ(run("decode_qr_from_frame", {{"imagePath", at("home/notes.txt")}}).value,
            "Not a photo: " + at("home/notes.txt"));
  EXPECT_EQ(run("upload_photo", {{"customerId", "c1"}, {"photoPath", at("home/notes.txt")}}).value,
            "Not a photo: " + at("home/notes.txt"));
  EXPECT_TRUE(fake::calls().empty());
}

}  // namespace
}  // namespace sorvane::shell
