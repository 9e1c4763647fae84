// How the picture of the cinematic timeline is composed at each instant:
// which placed clips are visible (top first), how each fills the
// 1920 x 1080 frame, and their opacity ramps (crossfades, the closing fade
// to black). Pure data; instants that no instruction covers are black.
#pragma once

#include <optional>
#include <vector>

#include "cinematic_timeline.h"

namespace sorvane::engine {

inline constexpr int kCinematicWidth = 1920;
inline constexpr int kCinematicHeight = 1080;

// Uniform scale and shift that make a picture cover the frame, centred,
// the overflow cropped. Applied after the display rotation.
struct AspectFill {
  double display_width = 0, display_height = 0;
  double scale = 1;
  double shift_x = 0, shift_y = 0;
};
AspectFill aspect_fill(const ClipPlacement& placement);

// Opacity going linearly from `from` to `to` over [start, end); `from`
// before it and `to` after it.
struct OpacityRamp {
  double from = 1, to = 1;
  MediaTime start, end;
  double at(MediaTime t) const;
};

struct PictureLayer {
  int placement = 0;  // index into the timeline's placements
  int track = 0;      // whose picture shows
  std::optional<OpacityRamp> ramp;
  double opacity_at(MediaTime t) const { return ramp ? ramp->at(t) : 1.0; }
};

struct PictureInstruction {
  MediaTime start, end;
  std::vector<PictureLayer> layers;  // top first
};

std::vector<PictureInstruction> picture_instructions(const CinematicTimeline& timeline);

}  // namespace sorvane::engine
