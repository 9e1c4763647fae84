#pragma once
// The render worker: the detached task that drives one accepted render
// through the engine and records its outcome in the job state.
#include <functional>

#include "render/render_job_state.h"
#include "render/render_work.h"

namespace sorvane::render {

// How a command starts work that outlives its request: `run` on a thread
// that may block (never a worker that polls need), or `abandon` instead
// when the runtime stops before it ran.
struct DetachedTask {
  std::function<void()> run;
  std::function<void()> abandon;
};
using LaunchDetached = std::function<void(DetachedTask)>;

// Runs on the calling thread until the job's outcome is recorded. Every
// path records exactly one outcome (also an internal error), so the slot is
// always released.
void run_render_worker(RenderJobState& state, const RenderWork& work);

}  // namespace sorvane::render
