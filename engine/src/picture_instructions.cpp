/*
 * Turns the placed clips into stretches of time, each with the layers visible in it. A two-track
 * timeline gives up to three stretches a clip: the crossfade from the clip before, the clip alone,
 * and its replay; a one-track timeline gives one stretch a clip, joined by cuts. Without an outro
 * the last clip fades out in both forms.
 */
#include "picture_instructions.h"

#include <algorithm>

namespace sorvane::engine {
namespace {

constexpr MediaTime kNothing{0};
constexpr MediaTime kEndFadeLength{1200};  // 2 s

struct EndFade {
  bool on = false;
  MediaTime start;
  // The layer of [a, b) fades out over its part after the fade start.
  void apply(PictureLayer& layer, MediaTime a, MediaTime b) const {
    // A stretch that ends by the fade start keeps full opacity. With the fade starting at 5000,
    // [4000, 6200) holds 1.0 until 5000 and reaches 0 at 6200.
    if (!on || b - start <= kNothing) return;
    layer.ramp = OpacityRamp{1.0, 0.0, std::max(a, start), b};
  }
};

std::vector<PictureInstruction> two_track_instructions(const CinematicTimeline& timeline) {
  const auto& placed = timeline.placements;
  std::vector<PictureInstruction> instructions;
  EndFade end_fade;
  if (timeline.outro_count < 1 && !placed.empty()) {
    const ClipPlacement& last = placed.back();
    // When the last clip has a replay, that is what closes the film, so the fade is no longer than
    // the replay: a 900-tick replay in a total of 9000 fades from 8100.
    const MediaTime last_part = last.replay_timeline > kNothing ? last.replay_timeline : last.duration;
    end_fade = {true, timeline.total - std::min(kEndFadeLength, last_part)};
  }
  for (size_t k = 0; k < placed.size(); ++k) {
    const ClipPlacement& p = placed[k];
    const int index = static_cast<int>(k);
    const MediaTime next_fade = k + 1 < placed.size() ? placed[k + 1].fade_in : kNothing;
    if (k > 0 && p.fade_in > kNothing) {
      const MediaTime end = p.start + p.fade_in;
      // Only the incoming clip, on top, has a ramp. The outgoing one stays opaque beneath it, so
      // the black background does not show through midway.
      instructions.push_back({p.start, end,
                              {PictureLayer{index, p.track, OpacityRamp{0.0, 1.0, p.start, end}},
                               PictureLayer{index - 1, placed[k - 1].track, std::nullopt}}});
    }
    const MediaTime body_start = p.start + p.fade_in;
    // The next clip's crossfade shows this clip's tail, so the tail is left out here: an end of
    // 3000 and a next fade of 300 stop the body at 2700. With a replay the overlap falls on the
    // replay instead, and the body runs to its end.
    const MediaTime body_end = p.replay_timeline > kNothing ? p.end() : p.end() - next_fade;
    if (body_end - body_start > kNothing) {
      PictureLayer layer{index, p.track, std::nullopt};
      end_fade.apply(layer, body_start, body_end);
      instructions.push_back({body_start, body_end, {layer}});
    }
    if (p.replay_timeline > kNothing) {
      const MediaTime copy_end = p.end() + p.replay_timeline - next_fade;
      if (copy_end - p.end() > kNothing) {
        PictureLayer layer{index, p.track, std::nullopt};
        end_fade.apply(layer, p.end(), copy_end);
        instructions.push_back({p.end(), copy_end, {layer}});
      }
    }
  }
  return instructions;
}

std::vector<PictureInstruction> one_track_instructions(const CinematicTimeline& timeline) {
  std::vector<PictureInstruction> instructions;
  const auto& placed = timeline.placements;
  for (size_t k = 0; k < placed.size(); ++k) {
    const ClipPlacement& p = placed[k];
    PictureLayer layer{static_cast<int>(k), 0, std::nullopt};
    if (timeline.outro_count < 1 && k + 1 == placed.size())
      layer.ramp = OpacityRamp{1.0, 0.0, p.end() - std::min(kEndFadeLength, p.duration), p.end()};
    instructions.push_back({p.start, p.end(), {layer}});
  }
  return instructions;
}

}  // namespace

AspectFill aspect_fill(const ClipPlacement& placement) {
  AspectFill fill;
  const bool turned = placement.quarter_turns % 2 == 1;
  fill.display_width = turned ? placement.height : placement.width;
  fill.display_height = turned ? placement.width : placement.height;
  if (fill.display_width <= 0 || fill.display_height <= 0) return fill;
  // The larger ratio covers both sides. A 1080 x 1920 upright picture gets max(1.778, 0.5625) =
  // 1.778, becomes 1920 x 3413 and is shifted up by about 1167.
  fill.scale = std::max(kCinematicWidth / fill.display_width, kCinematicHeight / fill.display_height);
  fill.shift_x = (kCinematicWidth - fill.display_width * fill.scale) / 2;
  fill.shift_y = (kCinematicHeight - fill.display_height * fill.scale) / 2;
  return fill;
}

double OpacityRamp::at(MediaTime t) const {
  // These two tests also catch a ramp of zero length, so the division below never sees a zero
  // span.
  if (t <= start) return from;
  if (t >= end) return to;
  const double progress = static_cast<double>((t - start).ticks) / static_cast<double>((end - start).ticks);
  return from + (to - from) * progress;
}

std::vector<PictureInstruction> picture_instructions(const CinematicTimeline& timeline) {
  return timeline.two_track ? two_track_instructions(timeline) : one_track_instructions(timeline);
}

}  // namespace sorvane::engine
