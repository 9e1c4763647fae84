// What the engine does with input it cannot honestly use: times beyond any
// media, files that are not regular files, sources cut off before their
// header's length, and the reason a refused render gives its caller.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cinematic_fixture.h"
#include "media_fixture.h"
#include "media_time.h"
#include "reel_fixture.h"
#include "sorvane_engine.h"

namespace sorvane::engine::test {
namespace {
namespace fs = std::filesystem;

std::string folder() { return scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name()); }

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The reason the last entry point on this thread gave, taken and released.
std::optional<std::string> taken_reason() {
  const std::unique_ptr<char, void (*)(char*)> text(native_take_failure_text(), native_free_string);
  if (!text) return std::nullopt;
  return std::string(text.get());
}

// The 4 s clip with its index in front, cut to its first half: the header
// still promises 4 s, the data ends near 2 s.
std::string cut_clip() {
  const std::string whole = clip({.id = 3, .seconds = 4, .fps = 25});
  return generated("cut_at_half.mp4",
                   "ffmpeg -nostdin -v error -y -i '" + whole +
                       "' -c copy -movflags +faststart \"$OUT.whole.mp4\" && "
                       "head -c $(( $(stat -c%s \"$OUT.whole.mp4\") / 2 )) \"$OUT.whole.mp4\" >\"$OUT\" && "
                       "rm \"$OUT.whole.mp4\"");
}

TEST(MediaTimes, SecondsBeyondAnyMediaAreHeldNotWrapped) {
  const int64_t longest = media_time_from_seconds(kLongestMediaSeconds).ticks;
  EXPECT_EQ(longest, static_cast<int64_t>(kLongestMediaSeconds) * kTimescale);
  const struct {
    double seconds;
    int64_t ticks;
  } cases[] = {
      {1.5, 900}, {-0.25, -150}, {1e17, longest}, {1e308, longest}, {INFINITY, longest}, {-1e308, -longest},
      {NAN, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(media_time_from_seconds(c.seconds).ticks, c.ticks) << c.seconds;
    EXPECT_EQ(is_media_seconds(c.seconds), std::llabs(c.ticks) < longest && !std::isnan(c.seconds)) << c.seconds;
  }
  // Held times still convert to frames and samples without overflow.
  EXPECT_GT(first_frame_at_or_after(media_time_from_seconds(1e308), AVRational{60000, 1001}), 0);
  EXPECT_GT(first_sample_at_or_after(media_time_from_seconds(1e308), 192000), 0);
}

TEST(InputRefusals, TimesBeyondAnyMediaAreRefusedWithTheRangeText) {
  const std::string input = clip({.id = 1, .seconds = 2, .fps = 25});
  const std::string out = folder();
  const struct {
    const char* name;
    std::function<int32_t(const std::string& output)> call;
    int32_t code;
    std::string reason;  // what the reason begins with
  } cases[] = {
      {"reel start 1e17",
       [&](const std::string& o) { return native_render_vertical_reel(input.c_str(), 1e17, 1, nullptr, 0, o.c_str(), nullptr); },
       -3, "the range starting at 1e+17 s lies past the end of " + input},
      {"reel start 1e308",
       [&](const std::string& o) { return native_render_vertical_reel(input.c_str(), 1e308, 1, nullptr, 0, o.c_str(), nullptr); },
       -3, "the range starting at 1e+308 s lies past the end of " + input},
      {"reel length 1e308",
       [&](const std::string& o) { return native_render_vertical_reel(input.c_str(), 0, 1e308, nullptr, 0, o.c_str(), nullptr); },
       -3, "the range (0, 1e+308) of " + input + " is longer than any media"},
      {"export start 1e17",
       [&](const std::string& o) { return native_export_video(input.c_str(), o.c_str(), 1e17, 1, false, nullptr); },
       -1, "the range starting at 1e+17 s lies past the end of " + input},
      {"frame at 1e17",
       [&](const std::string& o) { return native_generate_thumbnail(input.c_str(), o.c_str(), 1e17, 320); },
       -1, "the time lies past the end of " + input},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = out + "/" + std::string(c.name) + ".mp4";
    EXPECT_EQ(c.call(output), c.code);
    const auto reason = taken_reason();
    ASSERT_TRUE(reason);
    EXPECT_EQ(reason->substr(0, c.reason.size()), c.reason);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_FALSE(taken_reason()) << "a reason is taken once";
  }
}

TEST(InputRefusals, NonRegularFilesAreRefusedWithoutWaiting) {
  const std::string out = folder();
  const std::string pipe = out + "/clip.mp4";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string regular = clip({.id = 2, .seconds = 1});
  // The record of a file that cannot be read: no picture, no length.
  const auto metadata = [](const std::string& path) {
    const std::unique_ptr<char, void (*)(char*)> json(native_get_video_metadata_json(path.c_str()), native_free_string);
    return json ? std::string(json.get()) : std::string();
  };
  const std::string unreadable = R"({"duration":0,"fps":0,"has_video":false,"height":0,"width":0})";
  // Each of these would block for ever on the pipe's first read.
  EXPECT_EQ(metadata(pipe), unreadable);
  EXPECT_LT(native_get_video_duration(pipe.c_str()), 0);
  EXPECT_EQ(native_generate_thumbnail(pipe.c_str(), (out + "/t.jpg").c_str(), 0, 320), -1);
  EXPECT_EQ(taken_reason(), "Cannot open " + pipe + ": not a regular file");
  char buffer[64] = {};
  EXPECT_LT(native_detect_qr(pipe.c_str(), buffer, sizeof buffer), 0);
  EXPECT_EQ(native_export_video(pipe.c_str(), (out + "/o.mp4").c_str(), 0, 1, false, nullptr), -1);
  EXPECT_EQ(taken_reason(), "Cannot open " + pipe + ": not a regular file");
  EXPECT_EQ(native_analyze_audio_energy(pipe.c_str(), 0, 1), nullptr);
  EXPECT_EQ(native_export_video(regular.c_str(), (out + "/o.mp4").c_str(), 0, 1, false, nullptr), 0);
  // A folder is not a clip either.
  EXPECT_EQ(metadata(out), unreadable);
}

TEST(InputRefusals, ASourceCutShortFailsTheRenderNamingItsEnd) {
  const std::string cut = cut_clip();
  const std::string out = folder();
  struct Case {
    const char* name;
    std::function<int32_t(const std::string& output)> call;
    int32_t code;
  };
  const Case cases[] = {
      {"export", [&](const std::string& o) { return native_export_video(cut.c_str(), o.c_str(), 0, 4, false, nullptr); },
       -3},
      {"sequence",
       [&](const std::string& o) {
         const char* paths[] = {cut.c_str()};
         const double starts[] = {1}, durations[] = {3};
         return native_render_sequence(paths, starts, durations, 1, o.c_str(), false, nullptr);
       },
       -4},
      {"reel", [&](const std::string& o) { return native_render_vertical_reel(cut.c_str(), 0, 4, nullptr, 0, o.c_str(), nullptr); },
       -5},
      {"cinematic", [&](const std::string& o) { return render(Edit{.clips = {cut}, .starts = {0}, .durations = {4}, .music = tone_music(4)}, o); },
       -5},
  };
  // Each is a re-render over a good render delivered before it: that one
  // stays, byte for byte, and nothing else is left in the folder.
  const std::string delivered = clip({.id = 1, .seconds = 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string output = out + "/" + c.name + ".mp4";
    fs::copy_file(delivered, output);
    EXPECT_EQ(c.call(output), c.code);
    const auto reason = taken_reason();
    ASSERT_TRUE(reason);
    EXPECT_NE(reason->find("the clip " + cut + " ends at "), std::string::npos) << *reason;
    EXPECT_EQ(file_bytes(output), file_bytes(delivered)) << "no frozen picture replaces the delivered render";
  }
  std::vector<std::string> outputs;
  for (const Case& c : cases) outputs.push_back(std::string(c.name) + ".mp4");
  std::vector<std::string> entries = folder_entries(out);
  std::sort(outputs.begin(), outputs.end());
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, outputs) << "no temporary file is left";
  // The part the data still holds renders as before.
  EXPECT_EQ(native_export_video(cut.c_str(), (out + "/head.mp4").c_str(), 0, 1, false, nullptr), 0);
  EXPECT_FALSE(taken_reason());
}

TEST(InputRefusals, ARefusedOutputSaysWhy) {
  const std::string input = clip({.id = 1, .seconds = 2, .fps = 25});
  EXPECT_EQ(native_export_video(input.c_str(), input.c_str(), 0, 1, false, nullptr), -3);
  EXPECT_EQ(taken_reason(), "the output " + input + " is one of the clips");
  // A later success on the same thread leaves no stale reason behind.
  EXPECT_EQ(native_export_video(input.c_str(), (folder() + "/ok.mp4").c_str(), 0, 1, false, nullptr), 0);
  EXPECT_FALSE(taken_reason());
}

}  // namespace
}  // namespace sorvane::engine::test
