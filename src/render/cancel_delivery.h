#pragma once
// Bringing a job's cancel to its export in the engine.
#include <functional>
#include <string>

#include "render/render_job_state.h"

namespace sorvane::render {

// The engine can only cancel an export it has registered, and it registers
// one only some time into the call. While the job's engine call runs, asks
// `cancel_export` again (every 20 ms) until it reached an export or the call
// has ended, so a cancel that came before the registration still stops the
// render instead of letting it run to the end. Blocks the calling thread.
void deliver_cancel(RenderJobState& state, const std::string& job_id,
                    const std::function<bool()>& cancel_export);

}  // namespace sorvane::render
