// Calling the 9:16 reels from tests, and sources whose pictures say where
// they came from: a brightness ramp across the picture (which columns a
// crop kept) and uniform pictures that brighten over time (which clip and
// which moment of it an output frame shows).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media_fixture.h"
#include "sorvane_engine.h"

namespace sorvane::engine::test {

inline constexpr int kReelWidth = 1080;
inline constexpr int kReelHeight = 1920;

// 640 x 360 at 30 fps, brightness rising from the left edge to the right;
// `rotation` is stored as the display rotation in degrees.
std::string ramp_clip(double seconds, int rotation = 0);

// 640 x 360 at 30 fps, uniform, brightness `base` + 30 per second.
std::string brightening_clip(int base, double seconds);

// A fresh folder named after the running test.
std::string reel_test_folder();

struct ReelPart {
  std::string path;
  double start = 0, duration = 0.5;
  double centre = 0.5;
};

// native_render_vertical_sequence over `parts`; an empty music text: none.
int32_t render_reel_sequence(const std::vector<ReelPart>& parts, const std::string& music, double music_offset,
                             const std::string& output, native_progress_callback progress = nullptr);

// The mean brightness of each decoded frame.
std::vector<double> frame_brightness(const std::string& path);

// The brightness of column `column` (of 320) of a frame read by
// read_gray_frames, averaged over the middle half of the rows.
double column_level(const std::vector<uint8_t>& frame, int column);

}  // namespace sorvane::engine::test
