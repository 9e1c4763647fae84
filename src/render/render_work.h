#pragma once
// What the render worker receives when a render is accepted, and the engine
// call it makes: the choice of render path (single clip, plain sequence,
// music, branded) with its log lines.
#include <string>

#include "native/bridge_result.h"
#include "render/render_directives.h"
#include "render/sequence_render_options.h"

namespace sorvane::render {

struct RenderWork {
  std::string job_id;
  SequenceRenderOptions options;  // validated; output_path as sent
  RenderDirectives directives;
  bool use_hevc() const { return options.quality == RenderQuality::Final; }
};

// Leading clips of the type "intro" and trailing clips of the type "outro".
int32_t intro_clip_count(const std::vector<ClipInfo>& clips);
int32_t outro_clip_count(const std::vector<ClipInfo>& clips);

// The given fade-out point, else 3 s before the outro (never below 0).
double music_fade_out_point(const SequenceRenderOptions& options);

// Logs the render and makes its one engine call on the calling thread.
native::Status run_engine_render(const RenderWork& work);

}  // namespace sorvane::render
