#pragma once
// The render job commands: start a render (render_sequence, and the
// single-clip render_preview and render_final), poll it, cancel it. A render
// is answered at once with its RenderJob; a detached worker does the work.
#include <string>

#include "common/expected.h"
#include "render/render_options.h"
#include "render/render_progress_info.h"
#include "render/render_worker.h"
#include "render/sequence_render_options.h"
#include "state/render_job.h"

namespace sorvane::render {

using RenderStart = common::Expected<state::RenderJob, std::string>;

// Validates the clips and the output path, claims the render slot and
// starts the worker through `launch`. Refusals leave the job state as it was.
RenderStart render_sequence(const LaunchDetached& launch, SequenceRenderOptions options);

// One clip range of one video, with H.264 (preview) or HEVC (final)
// whatever the options' own quality says; then as render_sequence.
RenderStart render_preview(const LaunchDetached& launch, const RenderOptions& options);
RenderStart render_final(const LaunchDetached& launch, const RenderOptions& options);

// The sequence options a single-clip render stands for.
SequenceRenderOptions single_clip_options(const RenderOptions& options, RenderQuality quality);

RenderProgressInfo get_render_progress();

// Cancels the running job, if any; always true. The job's export is reached
// through `launch` when the engine has not registered it yet.
bool cancel_render(const LaunchDetached& launch);

}  // namespace sorvane::render
