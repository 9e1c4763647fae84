// What the plain renders write: ranges cut to the frame and to the sample,
// clips back to back, black and silence where a source lacks a stream, the
// presets, and the refusals that leave the output path as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "media_fixture.h"
#include "sorvane_engine.h"

namespace sorvane::engine::test {
namespace {
namespace fs = std::filesystem;

// GoogleTest knows the current test only while one runs, so this must be called from a test body.
// The name leaves out the suite, so tests in different suites need different names to get
// different folders.
std::string test_folder() {
  return scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// The range runs from 1.0 s to 3.0 s, which at 25 fps is source frames 25 to 74: fifty marks, the
// first of them 25. The 44.1 kHz source shows that the sound's length is counted at the output
// rate and not carried over from the input.
TEST(PlainExport, RangeIsCutToTheFrameAndTheSample) {
  // 25 fps picture and 44.1 kHz sound: the cut must land on frame 25 and
  // the sound must be resampled to exactly two seconds at 48 kHz.
  const std::string input = clip({.id = 1, .seconds = 4, .fps = 25, .sample_rate = 44100});
  const std::string output = test_folder() + "/range.mp4";

  ASSERT_EQ(native_export_video(input.c_str(), output.c_str(), 1.0, 2.0, false, nullptr), 0);

  const Probe p = probe(output);
  ASSERT_TRUE(p.video && p.audio);
  EXPECT_EQ(p.video->codec, "h264");
  EXPECT_EQ(p.video->width, 320);
  EXPECT_EQ(p.video->height, 240);
  EXPECT_EQ(p.audio->codec, "aac");
  EXPECT_EQ(p.audio->sample_rate, 48000);
  EXPECT_EQ(p.audio->channels, 2);
  // Converts the track's own ticks to samples at 48 kHz, multiplying first so that the integer
  // division loses nothing on the way. Two seconds are 96000.
  EXPECT_EQ(p.audio->duration_ts * 48000 / p.audio->time_base_den, 96000);
  EXPECT_NEAR(p.video->duration, 2.0, 1e-6);
  EXPECT_TRUE(index_at_front(output));

  const auto marks = read_marks(output);
  ASSERT_EQ(marks.size(), 50u);
  for (size_t i = 0; i < marks.size(); ++i)
    ASSERT_EQ(marks[i], (FrameMark{1, 25 + static_cast<int>(i)})) << "output frame " << i;

  // Decoders hand out the encoder's last frame whole; the file's own
  // length (above) is the exact one.
  const auto sound = read_sound(output);
  EXPECT_GE(sound.size(), 96000u);
  // An AAC frame holds 1024 samples, so the decoded sound may run over the exact length by less
  // than one frame.
  EXPECT_LT(sound.size(), 96000u + 1024u);
  EXPECT_GT(rms(sound, 0, sound.size()), 1000.0);
}

// An older file already lies at the output path, so the render has to replace it. Listing the
// folder afterwards shows that one file is left under the final name, and the marks show that it
// is the new render: 2 s at 30 fps are frames 0 to 59.
TEST(PlainExport, WholeClipIsCopiedOverAnOldOutput) {
  const std::string input = clip({.id = 2, .seconds = 2, .fps = 30});
  const std::string folder = test_folder();
  const std::string output = folder + "/whole.mp4";
  std::ofstream(output) << "old render";
  ASSERT_EQ(native_export_video(input.c_str(), output.c_str(), 0.0, 2.0, false, nullptr), 0);
  EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"whole.mp4"}) << "no temporary left";
  const auto marks = read_marks(output);
  ASSERT_EQ(marks.size(), 60u);
  EXPECT_EQ(marks.front(), (FrameMark{2, 0}));
  EXPECT_EQ(marks.back(), (FrameMark{2, 59}));
}

TEST(PlainExport, HevcIsTaggedForApplePlayers) {
  const std::string input = clip({.id = 1, .seconds = 2});
  const std::string output = test_folder() + "/hevc.mp4";
  ASSERT_EQ(native_export_video(input.c_str(), output.c_str(), 0.5, 1.0, true, nullptr), 0);
  const Probe p = probe(output);
  ASSERT_TRUE(p.video);
  EXPECT_EQ(p.video->codec, "hevc");
  // Apple's players expect HEVC in MP4 under the tag hvc1 and may refuse the other common one,
  // hev1, so the codec name alone would not be enough to check.
  EXPECT_EQ(p.video->tag, "hvc1");
  // At the 25 fps that clip() uses by default, 0.5 s falls at 12.5 frames. Frame 12, the one on
  // screen at that moment, must come first.
  EXPECT_EQ(read_marks(output).front(), (FrameMark{1, 12}));
}

// A source without a picture must not be given a black one here: the file has a sound track alone,
// one second or 48000 samples long. In a sequence the same kind of clip does leave black, as the
// next test shows.
TEST(PlainExport, SoundOnlySourceGivesSoundOnlyFile) {
  const std::string input = clip({.id = 1, .seconds = 2, .video = false});
  const std::string output = test_folder() + "/sound.mp4";
  ASSERT_EQ(native_export_video(input.c_str(), output.c_str(), 0.5, 1.0, false, nullptr), 0);
  const Probe p = probe(output);
  EXPECT_FALSE(p.video);
  ASSERT_TRUE(p.audio);
  EXPECT_EQ(p.audio->duration_ts * 48000 / p.audio->time_base_den, 48000);
}

// The output runs at the first clip's 25 fps, so the four stretches give 25, 20, 30 and 15 frames.
// Together they last 3.6 s, which is 172800 samples at 48 kHz.
TEST(PlainSequence, ClipsPlayBackToBackWithSilenceAndBlackForMissingStreams) {
  // Clip 2 has no sound and runs at 50 fps (every other frame is taken);
  // the sound-only clip leaves black; each keeps its stretch.
  const std::string a = clip({.id = 1, .seconds = 3, .fps = 25, .audio_hz = 440});
  const std::string b = clip({.id = 2, .seconds = 3, .fps = 50, .audio_hz = 0});
  const std::string c = clip({.id = 3, .seconds = 3, .fps = 25, .audio_hz = 880});
  const std::string d = clip({.id = 1, .seconds = 3, .audio_hz = 660, .video = false});
  // These pointers belong to the four strings above, which must stay alive and unchanged until the
  // render returns.
  const char* paths[] = {a.c_str(), b.c_str(), c.c_str(), d.c_str()};
  const double starts[] = {0.4, 1.0, 0.0, 0.0};
  const double durations[] = {1.0, 0.8, 1.2, 0.6};
  const std::string output = test_folder() + "/sequence.mp4";

  ASSERT_EQ(native_render_sequence(paths, starts, durations, 4, output.c_str(), false, nullptr), 0);

  const Probe p = probe(output);
  ASSERT_TRUE(p.video && p.audio);
  EXPECT_EQ(p.audio->duration_ts * 48000 / p.audio->time_base_den, 172800);

  std::vector<FrameMark> expected;
  // Clip 1 starts at 0.4 s, which is frame 10 at 25 fps. Clip 2 starts at 1.0 s, which is frame 50
  // at its own 50 fps, and moves on by two source frames for each output frame.
  for (int i = 0; i < 25; ++i) expected.push_back({1, 10 + i});
  for (int i = 0; i < 20; ++i) expected.push_back({2, 50 + 2 * i});
  for (int i = 0; i < 30; ++i) expected.push_back({3, i});
  // A black picture reads back as mark {0, 0}, which no real clip here uses, since their ids start
  // at 1.
  for (int i = 0; i < 15; ++i) expected.push_back({0, 0});
  EXPECT_EQ(read_marks(output), expected);

  const auto sound = read_sound(output);
  ASSERT_GE(sound.size(), 172800u);
  // The joins lie at 1.0, 1.8 and 3.0 s. Each measured window stays 0.05 s away from them and from
  // the end, because a lossy encoder spreads sound a little across a sudden change.
  const auto second = [](double s) { return static_cast<size_t>(s * 48000); };
  EXPECT_GT(rms(sound, second(0.05), second(0.95)), 1000.0);   // clip 1
  EXPECT_LT(rms(sound, second(1.05), second(1.75)), 1.0);      // clip 2: silence
  EXPECT_GT(rms(sound, second(1.85), second(2.95)), 1000.0);   // clip 3
  EXPECT_GT(rms(sound, second(3.05), second(3.55)), 1000.0);   // sound-only clip
}

TEST(PlainSequence, PicturesKeepTheirStoredFormAndOtherSizesAreFitted) {
  // The rotated clip's picture goes in as stored (the marks would not read
  // back if it were turned, or if the output asked players to turn it);
  // the larger clip is fitted into the first clip's size.
  const std::string rotated = clip({.id = 1, .seconds = 2, .rotation = 90});
  const std::string larger = clip({.id = 2, .seconds = 2, .width = 640, .height = 360});
  const char* paths[] = {rotated.c_str(), larger.c_str()};
  const double starts[] = {0.0, 0.0};
  const double durations[] = {0.4, 0.4};
  const std::string output = test_folder() + "/mixed.mp4";

  ASSERT_EQ(native_render_sequence(paths, starts, durations, 2, output.c_str(), false, nullptr), 0);
  const Probe p = probe(output);
  ASSERT_TRUE(p.video);
  EXPECT_EQ(p.video->width, 320);
  EXPECT_EQ(p.video->height, 240);
  const auto marks = read_marks(output);
  ASSERT_EQ(marks.size(), 20u);
  // Just the first clip's marks are compared. For the fitted clip the test relies on the count:
  // 0.4 s of each clip at 25 fps makes ten and ten frames.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(marks[i], (FrameMark{1, i}));
}

// Refusals: the code, and the output path as it was (an old file there is
// only ever replaced by a completed render).
struct Refusal {
  // Becomes part of the GoogleTest name and of the folder name, so it must be unique and made of
  // letters, digits and underscores.
  const char* name;
  // In these cases -1 stands for a clip or range that cannot be used and -3 for an output that
  // cannot be written.
  int32_t export_code;
  // The sequence call's codes for the same two causes are -2 and -4.
  int32_t sequence_code;
  // A name inside the test folder, or empty for a good clip of 2 s.
  std::string input;
  double start, duration;
  std::string output_name;  // relative to the test folder
};

// GoogleTest finds this through the parameter's namespace and prints the case name in failures
// instead of the struct's raw bytes.
void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

class PlainRefusals : public ::testing::TestWithParam<Refusal> {};

// Runs both entry points on the same input, range and output path. The output is checked after
// each call, so a failure tells which of the two touched it.
TEST_P(PlainRefusals, GiveTheirCodeAndLeaveNoFile) {
  const Refusal& r = GetParam();
  // A parameterised test's own name contains a slash, so the folder is named after the case
  // instead of through test_folder().
  const std::string folder = scratch_folder(std::string("refusal_") + r.name);
  // This file plays three parts: an input that is not media, a plain file standing where the
  // output's folder should be, and a bystander that must still be there at the end.
  std::ofstream(folder + "/a_file") << "x";
  const std::string input = r.input.empty() ? clip({.id = 1, .seconds = 2}) : folder + "/" + r.input;
  const std::string output = folder + "/" + r.output_name;
  // False for no_folder/out.mp4, whose parent is missing, and for a_file/out.mp4, whose parent is
  // a file. No old render can be placed in those two cases.
  const bool output_can_exist = fs::exists(fs::path(output).parent_path()) &&
                                fs::is_directory(fs::path(output).parent_path());
  // A refused re-render keeps the render delivered before it.
  if (output_can_exist) std::ofstream(output) << "old render";
  // Where an old render was placed, its full text must be unchanged; where none could be, nothing
  // may have appeared.
  const auto old_render_kept = [&] {
    if (!output_can_exist) return !fs::exists(output);
    std::ifstream in(output);
    return std::string(std::istreambuf_iterator<char>(in), {}) == "old render";
  };

  EXPECT_EQ(native_export_video(input.c_str(), output.c_str(), r.start, r.duration, false, nullptr),
            r.export_code);
  EXPECT_TRUE(old_render_kept());

  // With a count of 1, the addresses of the case's start and duration serve as one-element arrays.
  const char* paths[] = {input.c_str()};
  EXPECT_EQ(native_render_sequence(paths, &r.start, &r.duration, 1, output.c_str(), false, nullptr),
            r.sequence_code);
  EXPECT_TRUE(old_render_kept());
  std::vector<std::string> expected{"a_file"};
  if (output_can_exist && fs::path(r.output_name).parent_path().empty()) expected.push_back(r.output_name);
  std::vector<std::string> entries = folder_entries(folder);
  // Directory listings come in no fixed order, while the expected names are already in
  // alphabetical order.
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, expected) << "no temporary left";
}

// The first six cases spoil the input or the range and keep a usable output path; start_past_end,
// for example, asks for 5.0 s in a 2 s clip. The last two keep a good clip and range, so the
// output path alone can cause the refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainRefusals,
    ::testing::Values(
        Refusal{"missing_clip", -1, -2, "no_such_clip.mp4", 0.0, 1.0, "out.mp4"},
        Refusal{"not_a_media_file", -1, -2, "a_file", 0.0, 1.0, "out.mp4"},
        Refusal{"nan_start", -1, -2, "", NAN, 1.0, "out.mp4"},
        Refusal{"infinite_duration", -1, -2, "", 0.0, INFINITY, "out.mp4"},
        Refusal{"negative_start", -1, -2, "", -1.0, 1.0, "out.mp4"},
        Refusal{"start_past_end", -1, -2, "", 5.0, 1.0, "out.mp4"},
        Refusal{"missing_folder", -3, -4, "", 0.0, 0.5, "no_folder/out.mp4"},
        Refusal{"folder_is_a_file", -3, -4, "", 0.0, 0.5, "a_file/out.mp4"}),
    [](const auto& info) { return std::string(info.param.name); });

// The file inside the folder would reveal a render that cleared the folder away to put its own
// file there, even if a folder were made again afterwards.
TEST(PlainRefusalsOfTheOutput, AFolderAtTheOutputPathIsNeverRemoved) {
  const std::string folder = test_folder();
  const std::string input = clip({.id = 1, .seconds = 2});
  const std::string output = folder + "/render.mp4";
  fs::create_directory(output);
  std::ofstream(output + "/keep") << "x";
  EXPECT_EQ(native_export_video(input.c_str(), output.c_str(), 0.0, 0.5, false, nullptr), -3);
  EXPECT_TRUE(fs::exists(output + "/keep"));
}

TEST(PlainRefusalsOfTheOutput, TheOutputMayNotBeASource) {
  const std::string folder = test_folder();
  const std::string input = folder + "/clip.mp4";
  // The test works on its own copy, so a render that did overwrite its source would spoil nothing
  // outside this folder.
  fs::copy_file(clip({.id = 1, .seconds = 2}), input);
  const auto size = fs::file_size(input);
  fs::create_symlink(input, folder + "/link.mp4");

  EXPECT_EQ(native_export_video(input.c_str(), input.c_str(), 0.0, 1.0, false, nullptr), -3);
  const std::string link = folder + "/link.mp4";
  const char* paths[] = {input.c_str()};
  const double start = 0.0, duration = 1.0;
  // The link has a different path text but leads to the same file, so comparing the two paths as
  // strings would not notice that the output is a source.
  EXPECT_EQ(native_render_sequence(paths, &start, &duration, 1, link.c_str(), false, nullptr), -4);
  // An output opened for writing would have cut the source short, even if the render was refused
  // later.
  EXPECT_EQ(fs::file_size(input), size);
}

TEST(PlainRefusalsOfTheOutput, AClipPathIsOnlyEverALocalFile) {
  // Read as a protocol, this text would open the real clip through libav's
  // concat protocol; as a path it names no file.
  const std::string through_protocol = "concat:" + clip({.id = 1, .seconds = 2});
  const std::string output = test_folder() + "/out.mp4";
  EXPECT_EQ(native_export_video(through_protocol.c_str(), output.c_str(), 0.0, 0.5, false, nullptr), -1);
  EXPECT_FALSE(fs::exists(output));
}

TEST(PlainSequenceArguments, MissingArraysAndEntriesAreInsertionFailures) {
  const std::string folder = test_folder();
  const std::string output = folder + "/out.mp4";
  const std::string a = clip({.id = 1, .seconds = 2});
  // The first entry is a good clip, so the third call below can fail only because of the null in
  // second place.
  const char* with_null[] = {a.c_str(), nullptr};
  const double starts[] = {0.0, 0.0};
  const double durations[] = {0.5, 0.5};

  EXPECT_EQ(native_render_sequence(nullptr, starts, durations, 2, output.c_str(), false, nullptr), -2);
  EXPECT_EQ(native_render_sequence(with_null, nullptr, durations, 2, output.c_str(), false, nullptr), -2);
  EXPECT_EQ(native_render_sequence(with_null, starts, durations, 2, output.c_str(), false, nullptr), -2);
  EXPECT_EQ(native_render_sequence(with_null, starts, durations, -1, output.c_str(), false, nullptr), -2);
  EXPECT_EQ(native_export_video(nullptr, output.c_str(), 0.0, 1.0, false, nullptr), -1);
  // Nothing to export at all is an export failure, not an empty file.
  EXPECT_EQ(native_render_sequence(nullptr, nullptr, nullptr, 0, output.c_str(), false, nullptr), -4);
  // One check covers all the calls above, since they share this output path.
  EXPECT_FALSE(fs::exists(output));
}

// The opening line must be printed before the clips are opened. This clip cannot be opened, so a
// line printed any later would come after the failure message or not at all.
TEST(PlainSequenceMessages, OpeningLineComesFirstEvenWhenFailingAtOnce) {
  const std::string output = test_folder() + "/out.mp4";
  const char* paths[] = {"/no/such/clip.mp4"};
  const double start = 0.0, duration = 1.0;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(native_render_sequence(paths, &start, &duration, 1, output.c_str(), false, nullptr), -2);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // output begins with the text.
  EXPECT_EQ(out.rfind("native_render_sequence: PLAIN back-to-back render (no music,", 0), 0u) << out;
  // The leading newline requires the failure to start a line of its own after the opening one.
  // Clips are counted from 0 in the message.
  EXPECT_NE(out.find("\nFailed to insert clip 0: Cannot open /no/such/clip.mp4: "), std::string::npos)
      << out;
}

}  // namespace
}  // namespace sorvane::engine::test
