// QR scanning on the fake engine: the sampling schedule, where a scan stops,
// the customer id rule, the answers' JSON form and what reaches the log.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command_sandbox.h"
#include "common/qr_mask.h"
#include "engine/fake/fake_engine_control.h"
#include "log_capture.h"
#include "video/qr_scan_schedule.h"

namespace sorvane::video {
namespace {

namespace fake = sorvane::engine::fake;
using fake::Entry;

// Both ends are included. The times are summed up, so `to` is hit exactly only with steps that
// binary floating point holds exactly, such as the 0.5 and 1 used here; a step of 0.1 could drift
// past the last time. If `from` is above `to`, the result is empty.
std::vector<double> steps(double from, double to, double step) {
  std::vector<double> times;
  for (double t = from; t <= to; t += step) times.push_back(t);
  return times;
}

// `a` is taken by value, so `dense` can be extended again and again in the table without being
// changed.
std::vector<double> joined(std::vector<double> a, const std::vector<double>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The schedule runs every half second up to 3, then every whole second up to the length, with 60
// as the cap. The length itself is added when it lies more than 0.25 after the last time: 0.7 is
// 0.2 past 0.5 and adds nothing, 0.8 is 0.3 past and is added. A length of 0.05 is raised to 0.1.
// Missing, zero, negative, NaN and infinite lengths are treated as 10 seconds.
TEST(ScanSchedule, TimesForRequestedLengths) {
  const std::vector<double> dense = steps(0.5, 3.0, 0.5);
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<double> length;
    std::vector<double> times;
  };
  const Case cases[] = {
      {std::nullopt, joined(dense, steps(4, 10, 1))},
      {0.0, joined(dense, steps(4, 10, 1))},
      {-3.0, joined(dense, steps(4, 10, 1))},
      {std::nan(""), joined(dense, steps(4, 10, 1))},
      {inf, joined(dense, steps(4, 10, 1))},
      {0.05, {0.1}},
      {0.3, {0.3}},
      {0.7, {0.5}},
      {0.8, {0.5, 0.8}},
      {2.0, {0.5, 1.0, 1.5, 2.0}},
      {2.3, {0.5, 1.0, 1.5, 2.0, 2.3}},
      {3.2, dense},
      {3.25, dense},  // 0.25 after the last time is not more than 0.25
      {3.7, joined(dense, {3.7})},
      {15.0, joined(dense, steps(4, 15, 1))},
      {20.0, joined(dense, steps(4, 20, 1))},
      {20.5, joined(dense, joined(steps(4, 20, 1), {20.5}))},
      {60.0, joined(dense, steps(4, 60, 1))},
      {100.0, joined(dense, steps(4, 60, 1))},
  };
  for (const Case& c : cases) {
    // The times are compared for exact equality. In a failure message, -999 stands for a length
    // that was not given.
    EXPECT_EQ(scan_timestamps_for_duration(c.length), c.times) << (c.length ? *c.length : -999);
  }
  // Six times up to 3.0 plus the seven from 4 to 10 make 13; with the cap, six plus the 57 from 4
  // to 60 make 63.
  EXPECT_EQ(scan_timestamps_for_duration(std::nullopt).size(), 13u);
  EXPECT_EQ(scan_timestamps_for_duration(100.0).size(), 63u);
}

class QrCommands : public testing::CommandSandbox {
 protected:
  // The fake engine's scripts and recorded calls live outside the fixture, so they are cleared
  // before and after each test. The files hold placeholder text: they only have to exist, since
  // the scripted answers decide what is detected.
  QrCommands() {
    fake::reset();
    write("home/jump.mp4", "video");
    write("home/photo.jpg", "photo");
  }
  ~QrCommands() override { fake::reset(); }

  // Gives the times in the order the engine was asked for them. Argument 3, counted from zero, is
  // the time in seconds; argument 0 is the video's path.
  std::vector<double> tried_times() const {
    std::vector<double> times;
    for (const fake::Call& call : fake::calls(Entry::detect_qr_in_video)) times.push_back(call.real(3));
    return times;
  }

  testing::LogCapture log{log::kQr};
};

TEST_F(QrCommands, ScanStopsAtTheFirstFrameHoldingACode) {
  const std::string code = "SORVANE:cus_8f2a61d0-booking-2026-05-01";
  // Two frames without a code, then one with it. A length of 15 schedules 18 times, so stopping
  // after the third call, at 1.5 s, shows that the rest are not tried.
  fake::script(Entry::detect_qr_in_video, {fake::Answer::with_code(0), fake::Answer::with_code(0),
                                           fake::Answer::qr_payload(code, static_cast<int32_t>(code.size()))});
  const std::string video = at("home/jump.mp4");
  const shell::Answer answer = run("scan_video_for_qr", {{"videoPath", video}, {"scanDuration", 15}});
  ASSERT_TRUE(answer.resolved) << answer.value;
  // The text is compared as dumped, which also fixes the order of the keys and the number format.
  // The customer id is everything after "SORVANE:", booking part included.
  EXPECT_EQ(answer.value.dump(),
            R"({"found":true,"qr_code":")" + code + R"(","customer_id":"cus_8f2a61d0-booking-2026-05-01",)"
            R"x("frame_time":1.5,"confidence":1.0,"frames_scanned":3,"scan_status":"QR found at 1.5s (ZXing)"})x");
  EXPECT_EQ(tried_times(), (std::vector<double>{0.5, 1.0, 1.5}));
  EXPECT_EQ(*fake::calls(Entry::detect_qr_in_video)[0].text(0), video);
  // The answer carries the full code, but the log may hold only its masked form.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "info 🔍 Scanning video for QR using ZXing: " + video,
                             "info ✅ QR found at 1.5s: " + common::mask_qr(code)}));
}

TEST_F(QrCommands, UnreadableFramesAreSkippedAndAllFailedIsReportedAsNotFound) {
  // One scripted answer serves all 13 calls here. The null scanDuration selects the 10-second
  // schedule, and the command still resolves although no frame could be read.
  fake::script(Entry::detect_qr_in_video, fake::Answer::with_code(-1));
  const shell::Answer answer = run("scan_video_for_qr", {{"videoPath", at("home/jump.mp4")}, {"scanDuration", nullptr}});
  ASSERT_TRUE(answer.resolved) << answer.value;
  EXPECT_EQ(answer.value.dump(),
            R"({"found":false,"qr_code":null,"customer_id":null,"frame_time":null,"confidence":0.0,)"
            R"("frames_scanned":13,"scan_status":"Scanned 13 frames - no QR code detected"})");
  const std::vector<std::string> lines = log.lines();
  // One opening line, 13 warnings and one closing line make 15. Frame warnings therefore sit at
  // indexes 1 to 13, from 0.5 s to 10.0 s.
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[1], "warning QR scan error at 0.5s: QR detection in video failed: -1");
  EXPECT_EQ(lines[13], "warning QR scan error at 10.0s: QR detection in video failed: -1");
  EXPECT_EQ(lines[14], "warning 📹 Could not read any of 13 frames of " + at("home/jump.mp4") +
                           ": QR detection in video failed: -1");

  // One readable frame without a code is an ordinary "not found".
  fake::reset();
  // A length of 2 gives the times 0.5, 1.0, 1.5 and 2.0. The unreadable first frame still counts
  // towards the 4 scanned, but the closing line is now information instead of a warning.
  fake::script(Entry::detect_qr_in_video, {fake::Answer::with_code(-1), fake::Answer::with_code(0)});
  EXPECT_EQ(run("scan_video_for_qr", {{"videoPath", at("home/jump.mp4")}, {"scanDuration", 2}}).value["frames_scanned"], 4);
  EXPECT_EQ(log.lines().back(), "info 📹 Scanned 4 frames, no QR code found");
}

TEST_F(QrCommands, MissingFilesAreErrors) {
  const shell::Answer video = run("scan_video_for_qr", {{"videoPath", at("home/gone.mp4")}});
  EXPECT_FALSE(video.resolved);
  EXPECT_EQ(video.value, "Video file not found: " + at("home/gone.mp4"));
  // Checked before the photo command runs, so it covers the video command's line alone.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"error ❌ Video file not found: " + at("home/gone.mp4")}));

  const shell::Answer image = run("decode_qr_from_frame", {{"imagePath", at("home/gone.jpg")}});
  EXPECT_FALSE(image.resolved);
  EXPECT_EQ(image.value, "Image file not found: " + at("home/gone.jpg"));
  // The call record is read without naming an entry, after both commands: a missing file must be
  // refused before the engine is reached.
  EXPECT_TRUE(fake::calls().empty());
}

TEST_F(QrCommands, PhotoAnswersAndTheCustomerIdRule) {
  struct Case {
    std::string payload;
    std::string customer_id;
  };
  // Only the exact prefix "SORVANE:", colon and capitals included, is cut off. Any other payload
  // is the customer id as it stands, and the bare prefix gives an empty string, not null.
  const Case cases[] = {
      {"SORVANE:cus_42", "cus_42"},
      {"SORVANE:", ""},
      {"sorvane:cus_42", "sorvane:cus_42"},
      {"SORVANE", "SORVANE"},
      {"https://book.example/t/42", "https://book.example/t/42"},
  };
  for (const Case& c : cases) {
    // The second argument is 1 here but the payload's length in the video test; the whole payload
    // must come back in both.
    fake::script(Entry::detect_qr, fake::Answer::qr_payload(c.payload, 1));
    const shell::Answer answer = run("decode_qr_from_frame", {{"imagePath", at("home/photo.jpg")}});
    ASSERT_TRUE(answer.resolved) << answer.value;
    // ordered_json keeps the keys in the order written, so comparing the dumps checks the key
    // order too; plain json would sort them.
    EXPECT_EQ(answer.value.dump(), nlohmann::ordered_json({{"found", true},
                                                           {"qr_code", c.payload},
                                                           {"customer_id", c.customer_id},
                                                           {"frame_time", nullptr},
                                                           {"confidence", 1.0},
                                                           {"frames_scanned", 1},
                                                           {"scan_status", "QR found using ZXing"}})
                                       .dump());
  }

  fake::script(Entry::detect_qr, fake::Answer::with_code(0));
  EXPECT_EQ(run("decode_qr_from_frame", {{"imagePath", at("home/photo.jpg")}}).value.dump(),
            R"({"found":false,"qr_code":null,"customer_id":null,"frame_time":null,"confidence":0.0,)"
            R"("frames_scanned":1,"scan_status":"No QR code found in image"})");
  // A photo has no further frame to try, so the failure that a video scan skips rejects this
  // command.
  fake::script(Entry::detect_qr, fake::Answer::with_code(-1));
  const shell::Answer failed = run("decode_qr_from_frame", {{"imagePath", at("home/photo.jpg")}});
  EXPECT_FALSE(failed.resolved);
  EXPECT_EQ(failed.value, "QR detection failed: Failed to load image for QR detection");
  EXPECT_TRUE(log.lines().empty());  // the photo command logs nothing, codes least of all
}

}  // namespace
}  // namespace sorvane::video
