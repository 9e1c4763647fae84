// What the cinematic render writes, read back from the file: which source
// frame shows at each output frame (cuts, dissolves, slow motion, the fade
// to black), the refusals that leave no file, how many sources are open at
// once, and a cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>

#include "cinematic_fixture.h"

namespace sorvane::engine::test {
namespace {
namespace fs = std::filesystem;

std::string probe_entry(const std::string& path, const std::string& entry) {
  std::string value = run_command("ffprobe -v error -select_streams v:0 -show_entries stream=" + entry +
                                  " -of default=noprint_wrappers=1:nokey=1 '" + path + "'");
  value.erase(std::remove(value.begin(), value.end(), '\n'), value.end());
  return value;
}

double mean_level(const std::vector<uint8_t>& frame) {
  double sum = 0;
  for (uint8_t v : frame) sum += v;
  return sum / static_cast<double>(frame.size());
}

TEST(CinematicPicture, CutsDissolveAndCloseWithAFadeToBlack) {
  // Clip 1 [0, 1), clip 2 [1, 2) dissolving in over 0.5 s, clip 3 [0, 1.5):
  // on the timeline 0-1, 0.5-1.5 and 1.5-3.0; the last 1.5 s fade out.
  Edit e;
  e.clips = {wide_clip(1, 3), wide_clip(2, 3), wide_clip(3, 3)};
  e.starts = {0, 1, 0};
  e.durations = {1, 1, 1.5};
  e.kinds = {0, 1, 0};
  e.fades = {0, 0.5, 0};
  e.music = tone_music(10);
  const std::string output = cinematic_test_folder() + "/edit.mp4";
  ASSERT_EQ(render(e, output, nullptr, /*branded, without any branding*/ true), 0);

  EXPECT_EQ(probe_entry(output, "width,height"), "19201080");
  EXPECT_EQ(probe_entry(output, "r_frame_rate"), "30/1");
  EXPECT_EQ(probe_entry(output, "color_primaries,color_transfer,color_space"), "bt709bt709bt709");

  const auto frames = read_gray_frames(output);
  const auto marks = read_marks(output);
  ASSERT_EQ(marks.size(), 90u);
  for (int n = 0; n < 15; ++n) EXPECT_EQ(marks[n], (FrameMark{1, n})) << "output frame " << n;
  for (int n = 30; n < 45; ++n) EXPECT_EQ(marks[n], (FrameMark{2, n + 15})) << "output frame " << n;
  // The fade starts with the last clip; its marks read while it is bright.
  for (int n = 45; n < 60; ++n) EXPECT_EQ(marks[n], (FrameMark{3, n - 45})) << "output frame " << n;

  // Clip ids: 1 lights block 0, 2 lights block 1. Before the dissolve one
  // is white and one black; in its middle both are half way.
  EXPECT_GT(mark_bit_level(frames[14], 0, 1), 200);
  EXPECT_LT(mark_bit_level(frames[14], 1, 1), 50);
  for (int column : {0, 1}) {
    EXPECT_GT(mark_bit_level(frames[22], column, 1), 80) << column;
    EXPECT_LT(mark_bit_level(frames[22], column, 1), 180) << column;
  }
  // Nearly black in the last frame.
  EXPECT_GT(mean_level(frames[45]), 3 * mean_level(frames[89]));
  EXPECT_LT(mean_level(frames[89]), 22.0);
}

struct ReplayCase {
  const char* name;
  int style;
  std::vector<FrameMark> expected;
};

// Marks of output frames: clip `id` from source frame `first`, one per
// output frame, or each repeated `repeat` times for slow motion.
void append(std::vector<FrameMark>& marks, int id, int first, int count, int repeat = 1) {
  for (int i = 0; i < count; ++i) marks.push_back({id, first + i / repeat});
}

ReplayCase replay_case(const char* name, int style) {
  // Clip 1 [1, 2.5), the moment at 1.5 for 0.6 s at half speed (0.3 s of
  // source), then a 0.5 s outro clip (no fade to black).
  std::vector<FrameMark> m;
  if (style == 0) {
    append(m, 1, 30, 45);
    append(m, 1, 45, 18, 2);
  } else {
    append(m, 1, 30, 15);
    append(m, 1, 45, 18, 2);
    if (style == 1) append(m, 1, 54, 21);
    if (style == 2) append(m, 1, 45, 30);
  }
  append(m, 2, 0, 15);
  return {name, style, m};
}

class CinematicReplay : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(CinematicReplay, RepeatsSourceFramesAtTheSpeedFactor) {
  const ReplayCase& c = GetParam();
  Edit e;
  e.clips = {wide_clip(1, 3), wide_clip(2, 3)};
  e.starts = {1, 0};
  e.durations = {1.5, 0.5};
  e.outro = 1;
  e.music = tone_music(10);
  e.replay_clip = 0;
  e.replay_at = 1.5;
  e.replay_length = 0.6;
  e.replay_speed = 0.5;
  e.replay_style = c.style;
  const std::string output = scratch_folder(std::string("cinematic_replay_") + c.name) + "/replay.mp4";
  ASSERT_EQ(render(e, output), 0);
  EXPECT_EQ(read_marks(output), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Styles, CinematicReplay,
                         ::testing::Values(replay_case("after", 0), replay_case("inline", 1),
                                           replay_case("inline_repeat", 2)),
                         [](const auto& info) { return std::string(info.param.name); });

// Refusals: the code, and nothing at the output path afterwards (an old
// render there is replaced, as with every render).
struct Refusal {
  const char* name;
  int32_t code;
  std::function<void(Edit&, const std::string& folder)> spoil;
  bool branded = false;
};

void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

class CinematicRefusals : public ::testing::TestWithParam<Refusal> {};

TEST_P(CinematicRefusals, GiveTheirCodeAndWriteNothing) {
  const Refusal& r = GetParam();
  const std::string folder = scratch_folder(std::string("cinematic_refusal_") + r.name);
  Edit e;
  e.clips = {wide_clip(1, 3), wide_clip(2, 3)};
  e.starts = {0, 0};
  e.durations = {1, 1};
  e.music = tone_music(10);
  r.spoil(e, folder);
  const std::string output = folder + "/out.mp4";
  std::ofstream(output) << "old render";
  EXPECT_EQ(render(e, output, nullptr, r.branded), r.code);
  std::ifstream kept(output);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "old render")
      << "a refused re-render keeps the render delivered before it";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CinematicRefusals,
    ::testing::Values(
        Refusal{"no_clips", -2, [](Edit& e, auto&) { e.clips.clear(); }},
        Refusal{"no_length", -5, [](Edit& e, auto&) { e.durations = {0, 0}; }},
        Refusal{"nan_start", -2, [](Edit& e, auto&) { e.starts[1] = NAN; }},
        Refusal{"infinite_duration", -2, [](Edit& e, auto&) { e.durations[0] = INFINITY; }},
        Refusal{"missing_clip", -2, [](Edit& e, auto& folder) { e.clips[1] = folder + "/gone.mp4"; }},
        Refusal{"music_without_sound", -3, [](Edit& e, auto&) { e.music = wide_clip(3, 2, 0); }},
        Refusal{"missing_music", -3, [](Edit& e, auto& folder) { e.music = folder + "/gone.wav"; }},
        Refusal{"nan_music_offset", -3, [](Edit& e, auto&) { e.offset = NAN; }},
        Refusal{"song_without_sound", -3,
                [](Edit& e, auto&) {
                  e.songs = {tone_music(10), wide_clip(3, 2, 0)};
                  e.switches = {0, 1};
                }}),
    [](const auto& info) { return std::string(info.param.name); });

std::atomic<int> g_max_open_files{0};
std::atomic<bool> g_cancel_on_progress{false};

int open_files() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    static_cast<void>(entry);
    ++count;
  }
  return count;
}

void watch_progress(float) {
  g_max_open_files = std::max(g_max_open_files.load(), open_files());
  if (g_cancel_on_progress) native_cancel_export();
}

TEST(CinematicSources, OnlyTheClipsAroundTheCurrentInstantAreOpen) {
  // Twenty clips of one file: each is its own source to the render.
  Edit e;
  for (int i = 0; i < 20; ++i) {
    e.clips.push_back(wide_clip(1, 3));
    e.starts.push_back(0.1 * i);
    e.durations.push_back(0.2);
  }
  e.music = tone_music(10);
  const int before = open_files();
  g_max_open_files = before;
  g_cancel_on_progress = false;
  ASSERT_EQ(render(e, cinematic_test_folder() + "/twenty.mp4", watch_progress), 0);
  EXPECT_LT(g_max_open_files.load() - before, 12);
}

TEST(CinematicSources, CancelDuringTheExportGivesItsCodeAndNoFile) {
  Edit e;
  e.clips = {wide_clip(1, 6), wide_clip(2, 6)};
  e.starts = {0, 0};
  e.durations = {6, 6};
  e.music = tone_music(30);
  g_cancel_on_progress = true;
  const std::string output = cinematic_test_folder() + "/cancelled.mp4";
  EXPECT_EQ(render(e, output, watch_progress), -6);
  g_cancel_on_progress = false;
  EXPECT_FALSE(fs::exists(output));
  EXPECT_FALSE(native_cancel_export());
}

}  // namespace
}  // namespace sorvane::engine::test
