/*
 * Drives one job from its cancel check through the engine call to its recorded outcome. The order
 * is fixed: take the engine turn, render, end the turn, check the output, record.
 * run_render_worker wraps these steps so that an exception becomes a recorded failure.
 */
#include "render/render_worker.h"

#include <exception>

#include "common/log.h"
#include "native/render_progress.h"
#include "render/written_output.h"

namespace sorvane::render {
namespace {

// The job's engine turn, ended on every way out of the call.
class JobExport {
 public:
  // Keeps references, not copies, so the state and the id must outlive the guard.
  JobExport(RenderJobState& state, const std::string& job_id) : state_(state), job_id_(job_id) {}
  ~JobExport() { state_.end_job_export(job_id_); }
  JobExport(const JobExport&) = delete;
  JobExport& operator=(const JobExport&) = delete;

 private:
  RenderJobState& state_;
  const std::string& job_id_;
};

void drive(RenderJobState& state, const RenderWork& work) {
  const std::string& job = work.job_id;
  if (state.cancel_requested(job)) {
    state.finish_cancelled(job);
    return;
  }
  state.set_progress(job, 5);
  // Catches a cancel that came while the job waited for reels, before any engine call.
  if (!state.begin_job_export(job)) {
    state.finish_cancelled(job);
    return;
  }
  EngineOutcome outcome;
  {
    JobExport turn(state, job);
    native::Status result = run_engine_render(work);
    // Read while the turn is still held, since a reel starting afterwards could overwrite the
    // engine's one counter.
    outcome.engine_progress = native::RENDER_PROGRESS.load(std::memory_order_acquire);
    if (!result) outcome.error = result.error();
  }
  const std::string& output = work.options.output_path;
  // After an engine error the disk is not looked at and output_confirmed stays false.
  if (!outcome.error) outcome.output_confirmed = output_written(output);
  const SlotCode recorded = state.finish(job, outcome);
  auto logger = log::logger(log::kRender);
  if (outcome.error) {
    if (recorded == SlotCode::cancelled) logger->info("Render cancelled: {}", output);
    else logger->error("❌ Render failed: {}", *outcome.error);
  } else if (recorded == SlotCode::complete) {
    logger->info("✅ Render complete: {}", output);
  }
}

}  // namespace

void run_render_worker(RenderJobState& state, const RenderWork& work) {
  try {
    drive(state, work);
  } catch (const std::exception& e) {
    // Unwinding has already destroyed the guard, so the engine turn ends before the failure is
    // recorded.
    const std::string text = std::string("Render worker failed: ") + e.what();
    log::logger(log::kRender)->error("❌ {}", text);
    state.finish_failed(work.job_id, text);
  } catch (...) {
    log::logger(log::kRender)->error("❌ Render worker failed");
    state.finish_failed(work.job_id, "Render worker failed");
  }
}

}  // namespace sorvane::render
