/*
 * Makes clips whose grey level encodes a position or a time, passes reel parts to the engine and
 * turns rendered frames back into levels a test can compare. The clip builders put their
 * parameters into the file name, because generated files are shared by name.
 */
#include "reel_fixture.h"

#include <gtest/gtest.h>

#include <numeric>

namespace sorvane::engine::test {
namespace {

constexpr int kReadWidth = 320;  // read_gray_frames' frame size
constexpr int kReadHeight = 240;

std::string seconds_text(double seconds) { return std::to_string(seconds); }

}  // namespace

// The grey rises with X from black at the left edge to nearly white at the right, so the level of
// a column in a reel tells which part of the source was kept.
std::string ramp_clip(double seconds, int rotation) {
  const std::string name = "reel_ramp_" + seconds_text(seconds) + "_r" + std::to_string(rotation) + ".mp4";
  std::string command =
      "ffmpeg -nostdin -v error -y -f lavfi -i \"color=c=black:s=640x360:r=30:d=" + seconds_text(seconds) +
      ",format=rgb24,geq=r='X*255/W':g='X*255/W':b='X*255/W'\" -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
  if (rotation == 0) return generated(name, command + " \"$OUT\"");
  // The rotation tag only sticks when the stream is copied.
  return generated(name, command + " \"$OUT.flat.mp4\" && ffmpeg -nostdin -v error -y -i \"$OUT.flat.mp4\" -c copy "
                                   "-metadata:s:v:0 rotate=" + std::to_string(rotation) +
                             " \"$OUT\" && rm -f \"$OUT.flat.mp4\"");
}

// Luma is base + 30 * T over the whole picture: with base 40, the frame at 1 s has 70. A frame's
// brightness therefore tells which source time it came from.
std::string brightening_clip(int base, double seconds) {
  const std::string name = "reel_brightening_" + std::to_string(base) + "_" + seconds_text(seconds) + ".mp4";
  return generated(name, "ffmpeg -nostdin -v error -y -f lavfi -i \"color=c=black:s=640x360:r=30:d=" +
                             seconds_text(seconds) + ",format=yuv420p,geq=lum='" + std::to_string(base) +
                             "+30*T':cb=128:cr=128\" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \"$OUT\"");
}

std::string reel_test_folder() {
  return scratch_folder(std::string("reel_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
}

int32_t render_reel_sequence(const std::vector<ReelPart>& parts, const std::string& music, double music_offset,
                             const std::string& output, native_progress_callback progress) {
  // The path pointers borrow from `parts`, which outlives the call. All four lists get one entry
  // per part, as the single count passed to the engine requires.
  std::vector<const char*> paths;
  std::vector<double> starts, durations, centres;
  for (const ReelPart& part : parts) {
    paths.push_back(part.path.c_str());
    starts.push_back(part.start);
    durations.push_back(part.duration);
    centres.push_back(part.centre);
  }
  return native_render_vertical_sequence(paths.data(), starts.data(), durations.data(), centres.data(),
                                         static_cast<int32_t>(parts.size()),
                                         music.empty() ? nullptr : music.c_str(), music_offset, output.c_str(),
                                         progress);
}

// One mean per decoded frame, in the order read, so the size of the result is also the frame
// count.
std::vector<double> frame_brightness(const std::string& path) {
  std::vector<double> means;
  for (const auto& frame : read_gray_frames(path))
    means.push_back(std::accumulate(frame.begin(), frame.end(), 0.0) / static_cast<double>(frame.size()));
  return means;
}

// Averages rows 60 to 179, the middle half of the 240, which keeps the top and bottom edges out.
// The column must lie between 0 and 319.
double column_level(const std::vector<uint8_t>& frame, int column) {
  double sum = 0;
  for (int row = kReadHeight / 4; row < kReadHeight * 3 / 4; ++row) sum += frame[row * kReadWidth + column];
  return sum / (kReadHeight / 2);
}

}  // namespace sorvane::engine::test
