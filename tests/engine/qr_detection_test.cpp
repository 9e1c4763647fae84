// QR codes in photos (PNG, JPEG, HEIC made with qrencode and heif-enc) and
// in video frames: payloads, the buffer rule, the codes and their lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "media_fixture.h"
#include "sorvane_engine.h"

namespace sorvane::engine::test {
namespace {

// The capacity used unless a test passes its own. With the NUL and the spare byte, it takes a
// payload of up to 2046 bytes.
constexpr int kBridgeBuffer = 2048;

// Makes the text one shell word. A single quote cannot be escaped inside single quotes, so each
// one closes the quoting, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A QR code image (PNG) of `payload`; `name` also picks the file.
std::string qr_png(const std::string& name, const std::string& payload) {
  return generated(name + ".png", "qrencode -l L -s 4 -m 4 -o \"$OUT\" " + quoted(payload));
}

std::string qr_jpeg(const std::string& name, const std::string& payload) {
  const std::string png = qr_png(name, payload);
  return generated(name + ".jpg", "ffmpeg -nostdin -v error -i " + quoted(png) + " -q:v 3 \"$OUT\"");
}

std::string qr_heic(const std::string& name, const std::string& payload) {
  const std::string png = qr_png(name, payload);
  return generated(name + ".heic", "heif-enc -q 90 -o \"$OUT\" " + quoted(png) + " >/dev/null");
}

// 3 s of test pattern; the code is shown from 1 s on, mid-picture. Each
// test names its own video: generated files are shared by name across the
// test programs, so one name with two payloads would hand a test the other's.
std::string qr_video(const std::string& name, const std::string& payload) {
  // The "_code" suffix keeps this picture's file apart from one that a test makes with qr_png
  // under the same name.
  const std::string png = qr_png(name + "_code", payload);
  // The code is scaled to 200 x 200 and centred in the 640 x 480 picture: (640 - 200) / 2 = 220
  // and (480 - 200) / 2 = 140. The enable expression leaves the frames before 1 s without a code.
  return generated(name + ".mp4",
                   "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=640x480:rate=25:duration=3 "
                   "-i " + quoted(png) + " -filter_complex \"[1]scale=200:200[q];[0][q]overlay=220:140:"
                   "enable='gte(t,1)'\" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \"$OUT\"");
}

// libav's own error lines may come first; the engine's line comes last.
bool last_line_is(const std::string& printed, const std::string& line) {
  // The match must cover a whole line: the text before it is either nothing or ends in a newline.
  // A longer line that merely ends with the same words does not pass.
  const std::string ending = line + "\n";
  return printed.size() >= ending.size() &&
         printed.compare(printed.size() - ending.size(), ending.size(), ending) == 0 &&
         (printed.size() == ending.size() || printed[printed.size() - ending.size() - 1] == '\n');
}

// `text` stays empty when the call failed or left the buffer untouched, so a test can tell a
// copied payload from a bare code.
struct Detection {
  int code;
  std::string text;
  std::string printed;
};

Detection detect_image(const std::string& path, int capacity = kBridgeBuffer) {
  // The buffer starts with a marker byte that no payload here begins with; if it is still there
  // after the call, nothing was copied. At least one byte is allocated so that buffer[0] can be
  // read even when the capacity passed to the engine is 0.
  std::string buffer(static_cast<size_t>(std::max(capacity, 1)), '\x7f');
  ::testing::internal::CaptureStdout();
  const int code = native_detect_qr(path.c_str(), buffer.data(), capacity);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  return {code, code >= 0 && buffer[0] != '\x7f' ? std::string(buffer.c_str()) : std::string(), printed};
}

// Same marker and capture as detect_image, with the time of the wanted frame passed on as well.
// The capture ends before the result is built, so `printed` holds the output of this one call.
Detection detect_frame(const std::string& path, double time, int capacity = kBridgeBuffer) {
  std::string buffer(static_cast<size_t>(std::max(capacity, 1)), '\x7f');
  ::testing::internal::CaptureStdout();
  const int code = native_detect_qr_in_video(path.c_str(), buffer.data(), capacity, time);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  return {code, code >= 0 && buffer[0] != '\x7f' ? std::string(buffer.c_str()) : std::string(), printed};
}

TEST(QrInImage, ReadsPngJpegAndHeic) {
  const std::string payload = "SORVANE:cus_8f2a61";
  for (const std::string& path : {qr_png("plain", payload), qr_jpeg("plain", payload), qr_heic("plain", payload)}) {
    const Detection found = detect_image(path);
    EXPECT_EQ(found.code, static_cast<int>(payload.size())) << path;
    EXPECT_EQ(found.text, payload) << path;
    EXPECT_EQ(found.printed, "");
  }
}

TEST(QrInImage, CountsCharactersWhereTheFrameVariantCountsBytes) {
  // Five characters but seven UTF-8 bytes, so the expected 5 can only be a character count. The
  // literal is split before 123 because a hex escape would otherwise take those digits as its own.
  const std::string payload = "\xC3\xA9\xC3\xA8" "123";  // "éè123"
  const Detection image = detect_image(qr_png("accented", payload));
  EXPECT_EQ(image.code, 5);
  EXPECT_EQ(image.text, payload);
}

TEST(QrInImage, TwoCodesGiveThePayloadOfOne) {
  // Both payloads are 17 characters long, so the check on the code holds whichever one is found.
  // hstack needs inputs of equal height, so a changed payload must still give two codes of the
  // same size.
  const std::string first = qr_png("pair_first", "SORVANE:first-001");
  const std::string second = qr_png("pair_second", "SORVANE:second-02");
  const std::string pair = generated("pair.png", "ffmpeg -nostdin -v error -i " + quoted(first) +
                                                     " -i " + quoted(second) +
                                                     " -filter_complex hstack \"$OUT\"");
  const Detection found = detect_image(pair);
  EXPECT_EQ(found.code, 17);
  EXPECT_TRUE(found.text == "SORVANE:first-001" || found.text == "SORVANE:second-02") << found.text;
}

// A picture that loads but holds no code answers 0, which keeps it apart from the -1 of a file
// that cannot be loaded.
TEST(QrInImage, PicturesWithoutACodeAnswerZero) {
  const std::string pattern = generated(
      "no_code.png", "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240 -frames:v 1 \"$OUT\"");
  const Detection none = detect_image(pattern);
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.text, "");
}

TEST(QrInImage, FilesThatAreNotImagesCannotBeLoaded) {
  const std::string folder = scratch_folder("qr_not_images");
  std::ofstream(folder + "/notes.png") << "plain text, not a picture";
  // A PNG header claiming 15000 x 15000 pixels is refused before decoding.
  static const unsigned char huge_png[] = {
      0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
      0, 0, 0x3A, 0x98, 0, 0, 0x3A, 0x98, 8, 0, 0, 0, 0, 0x5A, 0x1D, 0x8F, 0x49};
  // Written by size and in binary mode: the header contains zero bytes, which would end a C string
  // early.
  std::ofstream(folder + "/huge.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(huge_png), sizeof huge_png);
  // Unreadable content, an oversized picture and a missing file all give the same code and the
  // same last line, so a caller cannot tell them apart by the answer.
  for (const std::string& path : {folder + "/notes.png", folder + "/huge.png", folder + "/missing.jpg"}) {
    const Detection failed = detect_image(path);
    EXPECT_EQ(failed.code, -1) << path;
    EXPECT_TRUE(last_line_is(failed.printed, "Failed to load image for QR detection")) << failed.printed;
  }
}

TEST(QrBuffer, CopiesOnlyWhenPayloadAndNulFitWithAByteToSpare) {
  const std::string payload = "HELLO-DROPZONE";  // 14 bytes
  const std::string png = qr_png("buffer_rule", payload);
  struct Case {
    int capacity, code;
  };
  // The payload needs its length plus two: 14 + 2 = 16 fits. At 15 the payload and its NUL would
  // just fit, yet the answer is already -2. A refused copy leaves the marker byte in place and
  // prints nothing.
  for (const Case c : {Case{16, 14}, Case{15, -2}, Case{14, -2}, Case{0, -2}}) {
    const Detection found = detect_image(png, c.capacity);
    EXPECT_EQ(found.code, c.code) << c.capacity;
    EXPECT_EQ(found.text, c.code > 0 ? payload : "") << c.capacity;
    EXPECT_EQ(found.printed, "");
  }
}

TEST(QrBuffer, LongestPayloadTheBridgeBufferTakes) {
  // 2046 + 2 = 2048 fills the bridge buffer exactly, so one byte less of capacity turns the same
  // picture into -2.
  const std::string payload(2046, 'A');
  const std::string png = qr_png("long_payload", payload);
  const Detection whole = detect_image(png, kBridgeBuffer);
  EXPECT_EQ(whole.code, 2046);
  EXPECT_EQ(whole.text, payload);
  EXPECT_EQ(detect_image(png, kBridgeBuffer - 1).code, -2);
}

TEST(QrInVideo, ReadsTheFrameAtTheTime) {
  const std::string payload = "SORVANE:frame-\xC3\xA9\xC3\xA8" "123";
  const std::string video = qr_video("frame_from_1s", payload);
  // The code appears at 1 s, so the frame at 0.2 s must answer 0 although a later frame of the
  // same video has one.
  const Detection early = detect_frame(video, 0.2);
  EXPECT_EQ(early.code, 0);
  EXPECT_EQ(early.text, "");
  const Detection found = detect_frame(video, 2.0);
  EXPECT_EQ(found.code, static_cast<int>(payload.size()));  // bytes, not characters
  EXPECT_EQ(found.text, payload);
  // The payload is 21 bytes long, so a capacity of 10 is refused here with the same -2 as for a
  // picture.
  EXPECT_EQ(detect_frame(video, 2.0, 10).code, -2);
}

TEST(QrInVideo, FramesThatCannotBeTakenAnswerMinusOne) {
  const std::string folder = scratch_folder("qr_video_failures");
  std::ofstream(folder + "/broken.mp4") << "not a video";
  struct Case {
    std::string path;
    double time;
  };
  // The last case is a readable clip: it is 2 s long and has no frame at 9 s, and that counts as a
  // failure, not as a frame without a code.
  for (const Case& c : {Case{folder + "/broken.mp4", 1.0}, Case{folder + "/missing.mp4", 1.0},
                        Case{clip({.seconds = 2.0}), 9.0}}) {
    const Detection failed = detect_frame(c.path, c.time);
    EXPECT_EQ(failed.code, -1) << c.path;
    // The newline put in front lets one search match the prefix at the start of any line, the
    // first one included. The wording after the prefix is left open.
    EXPECT_NE(("\n" + failed.printed).find("\nQR detection in video error: "), std::string::npos)
        << failed.printed;
  }
}

// A clip larger than 1440 lines (read at half size first) with a code of
// `module` pixels a module shown from 1.5 s on; pictures with long sides
// are the ones a scan reads reduced.
std::string large_qr_video(const std::string& name, const std::string& payload, int module) {
  const std::string png = generated(name + "_code.png", "qrencode -l L -s " + std::to_string(module) +
                                                           " -m 4 -o \"$OUT\" " + quoted(payload));
  // At 10 frames a second, -g 10 puts a keyframe at least once a second, so the scanned times fall
  // in several groups of pictures.
  return generated(name + ".mp4",
                   "ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=2560x1440:rate=10:duration=3 "
                   "-i " + quoted(png) + " -filter_complex \"[0][1]overlay=1500:600:enable='gte(t,1.5)'\" "
                   "-c:v libx264 -preset ultrafast -g 10 -pix_fmt yuv420p \"$OUT\"");
}

// `codes` has one entry per requested time. Entries from index `scanned` on keep the filler 99,
// which is none of the codes expected in these tests.
struct ScanAnswer {
  int scanned;
  std::vector<int> codes;
  std::string text;
  std::string printed;
};

ScanAnswer scan(const std::string& path, const std::vector<double>& times, int capacity = kBridgeBuffer) {
  std::string buffer(static_cast<size_t>(std::max(capacity, 1)), '\x7f');
  std::vector<int32_t> codes(times.size(), 99);
  ::testing::internal::CaptureStdout();
  const int scanned = native_scan_video_for_qr(path.c_str(), times.data(), static_cast<int32_t>(times.size()),
                                               buffer.data(), capacity, codes.data());
  const std::string printed = ::testing::internal::GetCapturedStdout();
  // The scan ends at its first copied payload, so the last answered code tells whether the buffer
  // holds text. Checking `scanned` first avoids indexing with -1 when nothing was answered.
  const bool copied = scanned > 0 && codes[static_cast<size_t>(scanned) - 1] > 0;
  return {scanned, std::vector<int>(codes.begin(), codes.end()), copied ? std::string(buffer.c_str()) : "",
          printed};
}

// The answers the one-frame entry point gives time by time, up to and
// including its first copied code: what a scan must answer.
ScanAnswer frame_by_frame(const std::string& path, const std::vector<double>& times, int capacity = kBridgeBuffer) {
  // Filled with the same 99 as in scan(), so the two code lists can be compared whole, unanswered
  // times included.
  ScanAnswer answer{0, std::vector<int>(times.size(), 99), "", ""};
  for (double time : times) {
    const Detection detection = detect_frame(path, time, capacity);
    answer.codes[static_cast<size_t>(answer.scanned++)] = detection.code;
    answer.printed += detection.printed;
    // Only a positive code ends the loop. 0, -1 and -2 are recorded and the next time is tried, so
    // a payload too long for the buffer does not stop the search.
    if (detection.code > 0) {
      answer.text = detection.text;
      break;
    }
  }
  return answer;
}

TEST(QrScan, AnswersAsTheFrameEntryPointTimeByTimeUpToTheFirstCode) {
  // The times cover the moments before, at and after the codes appear (1 s in the small video, 1.5
  // s in the large ones), then the end of the 3 s videos and well past it.
  const std::vector<double> times = {0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 4.0, 10.0};
  const std::string payload = "SORVANE:cus_4b1d2c9e-7f00";
  struct Case {
    std::string name, path;
    int capacity;
  };
  // The fifth case reuses the first one's video name, which is fine because the payload is the
  // same. Its capacity of 8 is too small for the 25-byte payload, so no time gives a copied code
  // and all eight are answered.
  const Case cases[] = {
      {"small picture, code from 1 s", qr_video("scan_from_1s", payload), kBridgeBuffer},
      {"large picture, large code", large_qr_video("scan_large_code", payload, 16), kBridgeBuffer},
      {"large picture, small code", large_qr_video("scan_small_code", payload, 3), kBridgeBuffer},
      {"no code, times past the end", clip({.seconds = 2.0, .width = 1920, .height = 1440}), kBridgeBuffer},
      {"code too long for the buffer", qr_video("scan_from_1s", payload), 8},
      {"not a video", scratch_folder("qr_scan_not_video") + "/missing.mp4", kBridgeBuffer},
  };
  for (const Case& c : cases) {
    const ScanAnswer expected = frame_by_frame(c.path, times, c.capacity);
    const ScanAnswer scanned = scan(c.path, times, c.capacity);
    EXPECT_EQ(scanned.scanned, expected.scanned) << c.name;
    EXPECT_EQ(scanned.codes, expected.codes) << c.name;
    EXPECT_EQ(scanned.text, expected.text) << c.name;
    // The same failure lines, in time order (libav's own lines aside).
    auto engine_lines = [](const std::string& printed) {
      std::string lines;
      size_t start = 0;
      while (start < printed.size()) {
        const size_t end = printed.find('\n', start);
        // For a last line without a newline, `end` is npos; the length is then huge and substr
        // stops at the end of the text.
        const std::string line = printed.substr(start, end - start);
        if (line.rfind("QR detection in video error: ", 0) == 0) lines += line + "\n";
        start = end == std::string::npos ? printed.size() : end + 1;
      }
      return lines;
    };
    EXPECT_EQ(engine_lines(scanned.printed), engine_lines(expected.printed)) << c.name;
  }
}

TEST(QrScan, FindsTheCodeAtTheFirstTimeItShowsAndStopsThere) {
  const std::string payload = "SORVANE:first-seen";
  const std::string video = large_qr_video("scan_stop", payload, 12);
  // The code shows from 1.5 s, so 0.5 and 1.0 answer 0 and 1.6 answers the 18 bytes of the
  // payload. The last time goes backwards, but the scan has stopped by then.
  const ScanAnswer found = scan(video, {0.5, 1.0, 1.6, 2.0, 2.5, 0.5});
  EXPECT_EQ(found.scanned, 3);
  EXPECT_EQ((std::vector<int>{found.codes[0], found.codes[1], found.codes[2]}),
            (std::vector<int>{0, 0, static_cast<int>(payload.size())}));
  EXPECT_EQ(found.codes[3], 99) << "times after the first code are not answered";
  EXPECT_EQ(found.text, payload);
}

TEST(QrScan, OddArgumentsAnswerWithoutReading) {
  const std::string video = large_qr_video("scan_odd", "SORVANE:odd", 12);
  std::vector<int32_t> codes(2, 99);
  char buffer[64] = {};
  // A time that is not a number costs its own entry, -1 and one printed line, and the scan goes
  // on: 2.0 then gives the 11 bytes of the payload, so both times count as answered.
  const double times[] = {std::nan(""), 2.0};
  EXPECT_EQ(native_scan_video_for_qr(video.c_str(), times, 0, buffer, 64, codes.data()), 0);
  EXPECT_EQ(native_scan_video_for_qr(video.c_str(), nullptr, 2, buffer, 64, codes.data()), 0);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(native_scan_video_for_qr(video.c_str(), times, 2, buffer, 64, codes.data()), 2);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(codes, (std::vector<int32_t>{-1, 11}));
  EXPECT_STREQ(buffer, "SORVANE:odd");
  EXPECT_TRUE(last_line_is(printed, "QR detection in video error: the time is not a number")) << printed;
}

}  // namespace
}  // namespace sorvane::engine::test
