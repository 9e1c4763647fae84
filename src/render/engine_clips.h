#pragma once
// A render's clip ranges as the engine bridge takes them: the path, the
// start (trim_in) and the length (trim_out - trim_in), in the same order.
// The clip's role and crop centre are not part of the range.
#include "native/clip_arrays.h"
#include "render/sequence_render_options.h"
#include "render/vertical_render_options.h"

#include <vector>

namespace sorvane::render {

std::vector<native::ClipInfo> engine_clips(const std::vector<ClipInfo>& clips);
std::vector<native::ClipInfo> engine_clips(const std::vector<VerticalClipInfo>& clips);

}  // namespace sorvane::render
