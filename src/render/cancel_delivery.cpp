#include "render/cancel_delivery.h"

#include <chrono>

namespace sorvane::render {

void deliver_cancel(RenderJobState& state, const std::string& job_id,
                    const std::function<bool()>& cancel_export) {
  constexpr auto kRetryInterval = std::chrono::milliseconds(20);
  // Only the job's export can be registered meanwhile: reels wait for the
  // job's engine call (RenderJobState), so this never cancels one of them.
  while (state.job_export_running(job_id)) {
    if (cancel_export()) return;
    state.wait_for_job_export_end(job_id, kRetryInterval);
  }
}

}  // namespace sorvane::render
