#pragma once
// The 9:16 reel commands. Each renders inside the command and answers the
// output path once the file is written; they use no render slot, and a reel
// waits while a render job's engine call runs (see RenderJobState).
#include <optional>
#include <string>

#include "common/expected.h"
#include "shell/app_handle.h"
#include "render/vertical_render_options.h"

namespace sorvane::render {

using VerticalAnswer = common::Expected<std::string, std::string>;

// One range of one clip, with optional music from `music_offset` seconds.
// The clip and the music must lie inside the allowed roots or what the
// operator picked (the path policy's refusal text otherwise).
VerticalAnswer render_vertical_reel(shell::AppHandle& app, const std::string& input_path, double trim_start,
                                    double trim_duration, const std::optional<std::string>& music_path,
                                    double music_offset, const std::string& output_path);

// Clip ranges back to back, each cropped around its crop_center_x (0.5
// when absent).
VerticalAnswer render_vertical_sequence(const VerticalSequenceRenderOptions& options);

}  // namespace sorvane::render
