// The picture, metadata and QR commands on the real engine, on media made
// when the tests run: a clip that shows a QR code from 2 s on, a clip
// without one, and a photo of a code.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../engine/media_fixture.h"
#include "command_sandbox.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;
namespace media = sorvane::engine::test;

constexpr const char* kPayload = "SORVANE:cus_8f2a61";

std::string qr_png() {
  return media::generated("video_commands_code.png",
                          std::string("qrencode -l M -s 6 -m 4 -o \"$OUT\" '") + kPayload + "'");
}

// 4 s of test pattern at 25 fps; the code appears at 2 s, mid-picture.
std::string clip_with_code() {
  return media::generated(
      "video_commands_code_from_2s.mp4",
      "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=640x480:rate=25:duration=4 -i '" + qr_png() +
          "' -filter_complex \"[1]scale=240:240[q];[0][q]overlay=200:120:enable='gte(t,2)'\" "
          "-c:v libx264 -preset ultrafast -pix_fmt yuv420p \"$OUT\"");
}

std::string photo_with_code() {
  return media::generated("video_commands_code.jpg",
                          "ffmpeg -nostdin -v error -i '" + qr_png() + "' -q:v 3 \"$OUT\"");
}

std::string clip_without_code() { return media::clip({.id = 2, .seconds = 3.0, .width = 640, .height = 480}); }

// The longer side of a picture, as ffprobe reads it.
int long_side(const std::string& picture) {
  const std::string size =
      media::run_command("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
                         picture + "'");
  const int width = std::stoi(size);
  const int height = std::stoi(size.substr(size.find(',') + 1));
  return std::max(width, height);
}

class FrameAndQrMedia : public testing::CommandSandbox {
 protected:
  FrameAndQrMedia() { fs::create_directories(at("home/media")); }

  // The generated file, copied inside the allowed roots.
  std::string in_home(const std::string& generated) {
    const std::string copy = at("home/media/" + fs::path(generated).filename().string());
    fs::copy_file(generated, copy);
    return copy;
  }
};

TEST_F(FrameAndQrMedia, ScanFindsTheCodeAtTheFirstSampleShowingIt) {
  const shell::Answer answer = run("scan_video_for_qr", {{"videoPath", in_home(clip_with_code())}, {"scanDuration", 4}});
  ASSERT_TRUE(answer.resolved) << answer.value;
  EXPECT_EQ(answer.value.dump(),
            R"({"found":true,"qr_code":"SORVANE:cus_8f2a61","customer_id":"cus_8f2a61","frame_time":2.0,)"
            R"x("confidence":1.0,"frames_scanned":4,"scan_status":"QR found at 2.0s (ZXing)"})x");
}

TEST_F(FrameAndQrMedia, ClipWithoutCodeIsScannedPastItsEndAndNotFound) {
  const shell::Answer answer = run("scan_video_for_qr", {{"videoPath", in_home(clip_without_code())}});
  ASSERT_TRUE(answer.resolved) << answer.value;
  EXPECT_EQ(answer.value["found"], false);
  EXPECT_EQ(answer.value["frames_scanned"], 13);
  EXPECT_EQ(answer.value["scan_status"], "Scanned 13 frames - no QR code detected");
}

TEST_F(FrameAndQrMedia, PhotoCodeDecodes) {
  const shell::Answer found = run("decode_qr_from_frame", {{"imagePath", in_home(photo_with_code())}});
  ASSERT_TRUE(found.resolved) << found.value;
  EXPECT_EQ(found.value["qr_code"], kPayload);
  EXPECT_EQ(found.value["customer_id"], "cus_8f2a61");

  const shell::Answer frame = run("extract_frame", {{"videoPath", in_home(clip_without_code())},
                                                    {"timestamp", 1}, {"outputPath", at("data/video.sorvane.desktop/renders/job_delivery_frame.jpg")}});
  ASSERT_TRUE(frame.resolved) << frame.value;
  const shell::Answer none = run("decode_qr_from_frame", {{"imagePath", frame.value}});
  ASSERT_TRUE(none.resolved) << none.value;
  EXPECT_EQ(none.value["found"], false);
}

TEST_F(FrameAndQrMedia, PicturesAreWrittenWithinTheirSizes) {
  const std::string video = in_home(clip_with_code());

  const shell::Answer frame = run("extract_frame", {{"videoPath", video}, {"timestamp", 2.5}, {"outputPath", at("data/video.sorvane.desktop/renders/job_delivery_frame.jpg")}});
  ASSERT_TRUE(frame.resolved) << frame.value;
  EXPECT_EQ(long_side(frame.value), 640);
  const shell::Answer decoded = run("decode_qr_from_frame", {{"imagePath", frame.value}});
  EXPECT_EQ(decoded.value["qr_code"], kPayload);  // the frame is the one asked for

  const shell::Answer thumb = run("get_video_thumbnail", {{"videoPath", video}, {"outputPath", at("data/video.sorvane.desktop/thumbnails/thumb_jump_0badc0de.jpg")}});
  ASSERT_TRUE(thumb.resolved) << thumb.value;
  EXPECT_EQ(long_side(thumb.value), 320);

  const shell::Answer stills = run("extract_hero_stills", {{"videoPath", video}, {"outputDir", at("data/video.sorvane.desktop/renders/job_fallback_stills")},
                                                          {"timestamps", {0.5, 99.0, 3.0}}});
  ASSERT_TRUE(stills.resolved) << stills.value;
  const std::string folder = fs::canonical(at("data/video.sorvane.desktop/renders/job_fallback_stills")).string();
  EXPECT_EQ(stills.value, nlohmann::json({folder + "/still_0001.jpg", folder + "/still_0003.jpg"}));

  const nlohmann::json strip_args = {{"videoPath", video}, {"outputDir", at("data/video.sorvane.desktop/filmstrips/jump")},
                                     {"frameCount", 5}, {"duration", 4}};
  const shell::Answer strip = run("generate_filmstrip", strip_args);
  ASSERT_TRUE(strip.resolved) << strip.value;
  ASSERT_EQ(strip.value.size(), 5u);
  EXPECT_LE(long_side(strip.value[4]), 160);
  const auto written = fs::last_write_time(strip.value[0].get<std::string>());
  EXPECT_EQ(run("generate_filmstrip", strip_args).value, strip.value);
  EXPECT_EQ(fs::last_write_time(strip.value[0].get<std::string>()), written);  // reused, not made again
}

TEST_F(FrameAndQrMedia, MetadataDescribesTheClip) {
  const std::string video = in_home(clip_with_code());
  const shell::Answer answer = run("get_video_metadata", {{"path", video}});
  ASSERT_TRUE(answer.resolved) << answer.value;
  EXPECT_EQ(answer.value["filename"], "video_commands_code_from_2s.mp4");
  EXPECT_NEAR(answer.value["duration"].get<double>(), 4.0, 0.05);
  EXPECT_EQ(answer.value["width"], 640);
  EXPECT_EQ(answer.value["height"], 480);
  EXPECT_EQ(answer.value["fps"], 25.0);
  EXPECT_EQ(app.granted(), (std::vector<std::string>{fs::canonical(video).string()}));
}

TEST_F(FrameAndQrMedia, ATextFileReadAsPicturesIsNoClipAndIsNotGranted) {
  // FFmpeg reads a ".asc" key file as ANSI art, a 640x400 "video".
  write("home/media/id_rsa.asc", "-----BEGIN PGP PRIVATE KEY BLOCK-----\n\nlQOYBGVzb3J2YW5lAQgA\n");
  const shell::Answer answer = run("get_video_metadata", {{"path", at("home/media/id_rsa.asc")}});
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, "File has no readable video track");
  EXPECT_TRUE(app.granted().empty());
}

}  // namespace
}  // namespace sorvane::video
