// The 9:16 reels' refusals and cancel: each answers its own code, says
// what failed where it should, and leaves no file behind.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "reel_fixture.h"

namespace sorvane::engine::test {
namespace {
namespace fs = std::filesystem;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// Truncates what is there, so each case starts from a fresh old reel and its check does not depend
// on the case before.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

struct ReelRefusal {
  const char* name;
  std::string input;
  double start, duration;
  int32_t code;
  const char* line;  // what is printed, exactly
};

TEST(ReelControl, SingleReelRefusesBadInputsWithItsCodes) {
  const std::string folder = reel_test_folder();
  const std::string source = ramp_clip(1.0);
  const std::string sound_only = clip({.seconds = 1.0, .video = false});
  // An input that cannot supply a picture answers -1, and a range that cannot be used answers -3.
  // The clip lasts 1 s, so a start at 5 s lies past its end. None of these refusals prints
  // anything.
  const ReelRefusal cases[] = {
      {"missing input", folder + "/none.mp4", 0, 0.5, -1, ""},
      {"input without picture", sound_only, 0, 0.5, -1, ""},
      {"negative start", source, -0.5, 0.5, -3, ""},
      {"length not a number", source, 0, kNan, -3, ""},
      {"start past the end", source, 5.0, 0.5, -3, ""},
  };
  for (const ReelRefusal& c : cases) {
    const std::string output = folder + "/reel.mp4";
    write_file(output, "an old reel");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(native_render_vertical_reel(c.input.c_str(), c.start, c.duration, nullptr, 0, output.c_str(), nullptr),
              c.code)
        << c.name;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line) << c.name;
    std::ifstream kept(output);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an old reel")
        << c.name << ": the reel delivered before stays";
  }
}

TEST(ReelControl, AnOutputThatIsOneOfTheSourcesIsRefusedAndKept) {
  const std::string folder = reel_test_folder();
  const std::string footage = folder + "/footage.mp4";
  // The test works on its own copy: if the refusal failed, the render would write over its source,
  // and that must not be the generated clip other tests share.
  fs::copy_file(ramp_clip(1.0), footage);
  const auto size = fs::file_size(footage);
  // The same refusal has a different code in each entry point: -5 for the single reel, -6 for the
  // sequence.
  EXPECT_EQ(native_render_vertical_reel(footage.c_str(), 0, 0.5, nullptr, 0, footage.c_str(), nullptr), -5);
  EXPECT_EQ(render_reel_sequence({{footage, 0, 0.5}}, "", 0, footage), -6);
  EXPECT_EQ(fs::file_size(footage), size);
}

TEST(ReelControl, SequenceRefusesBadInputsWithItsCodes) {
  const std::string folder = reel_test_folder();
  const std::string source = ramp_clip(1.0);
  const std::string output = folder + "/reel.mp4";
  struct Case {
    const char* name;
    std::vector<ReelPart> parts;
    int32_t code;
    std::string line;
  };
  // Clips without length answer -4, just as an empty list does. The printed line counts clips from
  // 0, so "clip 1" is the second one, and its start at 4 s lies past the end of the 1 s source.
  const Case cases[] = {
      {"no clips", {}, -4, ""},
      {"clips of no length", {{source, 0, 0}, {source, 0.5, 0}}, -4, ""},
      {"second clip missing", {{source, 0, 0.5}, {folder + "/none.mp4", 0, 0.5}}, -2, ""},
      {"second clip's range past its end",
       {{source, 0, 0.5}, {source, 4.0, 0.5}},
       -3,
       "[VerticalSequence] Failed to insert clip 1: the range starting at 4 s lies past the end of " + source +
           "\n"},
  };
  for (const Case& c : cases) {
    write_file(output, "an old reel");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(render_reel_sequence(c.parts, "", 0, output), c.code) << c.name;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.line) << c.name;
    // Looks at the whole folder, so a temporary file left by a refused render fails the case too.
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"reel.mp4"}) << c.name << ": nothing else is written";
    std::ifstream kept(output);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "an old reel")
        << c.name << ": the reel delivered before stays";
  }
}

TEST(ReelControl, SequenceRefusesAClipListItCannotRead) {
  const char* paths[] = {"/a.mp4"};
  const double numbers[] = {0.0};
  // The first call has a count of 1 but a null list of centres; the second has null lists and a
  // negative count. A clip that is missing answers -2 in the table above, so -3 here speaks of the
  // list itself.
  EXPECT_EQ(native_render_vertical_sequence(paths, numbers, numbers, nullptr, 1, nullptr, 0, "/tmp/x.mp4", nullptr),
            -3);
  EXPECT_EQ(native_render_vertical_sequence(nullptr, nullptr, nullptr, nullptr, -1, nullptr, 0, "/tmp/x.mp4",
                                            nullptr),
            -3);
}

// The progress callback is a plain C function: it cancels the export on
// its first report past 0.
std::atomic<bool> g_cancel_sent{false};
// The exchange sends a single cancel however often progress is reported, until the flag is reset.
void cancel_on_progress(float fraction) {
  if (fraction > 0.0f && !g_cancel_sent.exchange(true)) native_cancel_export();
}

TEST(ReelControl, CancelGivesEachReelItsCodeAndLeavesNoFile) {
  const std::string folder = reel_test_folder();
  const std::string source = ramp_clip(2.0);
  const std::string output = folder + "/reel.mp4";

  g_cancel_sent = false;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(native_render_vertical_reel(source.c_str(), 0, 2.0, nullptr, 0, output.c_str(), cancel_on_progress), -5);
  // A cancelled single reel still prints its failure line, with nothing after the colon, while the
  // cancelled sequence below prints nothing at all.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[Reel] Failed: \n");
  EXPECT_TRUE(g_cancel_sent);
  EXPECT_TRUE(folder_entries(folder).empty()) << "neither the reel nor a temporary file stays";

  // Without this reset the flag would still be true from the first reel, and the sequence would
  // run to its end uncancelled.
  g_cancel_sent = false;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(render_reel_sequence({{source, 0, 1.0}, {source, 1.0, 1.0}}, "", 0, output, cancel_on_progress), -7);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(g_cancel_sent);
  EXPECT_TRUE(folder_entries(folder).empty());
  // Asked after both renders have returned, so a true answer would mean that a finished export
  // could still receive a cancel.
  EXPECT_FALSE(native_cancel_export()) << "the cancelled reel is no longer registered";
}

}  // namespace
}  // namespace sorvane::engine::test
