#pragma once
// The per-clip checks a render runs before it claims the render slot. Each
// answers nothing when the clips pass, or the refusal text of the first
// failing check; none of them logs.
#include "render/sequence_render_options.h"
#include "render/vertical_render_options.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::render {

// The trim range of clip `index` (0-based): both ends finite, a positive
// finite length, and no start before the clip's beginning.
std::optional<std::string> validate_clip_trim(std::size_t index, double trim_in, double trim_out);

// Every clip in order: its trim, a non-blank path, and a regular file at the
// path (links followed).
std::optional<std::string> validate_clip_inputs(const std::vector<ClipInfo>& clips);

// As validate_clip_inputs, with the crop centre (when given) checked to lie
// in 0..=1 after the trim.
std::optional<std::string> validate_vertical_clip_inputs(const std::vector<VerticalClipInfo>& clips);

}  // namespace sorvane::render
