/*
 * Starts, reports and cancels render jobs against one process-wide RenderJobState. A start
 * validates the request, frees a slot whose job did not end after its cancel, claims the slot and
 * hands the worker to `launch`. Preview and final renders are rewritten as one-clip sequences and
 * take the same path. Progress combines the job's stored value with the engine's global counter; a
 * cancel goes to the state first and then to the engine.
 */
#include "render/render_commands.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "common/log.h"
#include "common/time_format.h"
#include "common/uuid.h"
#include "native/render_operations.h"
#include "native/render_progress.h"
#include "render/cancel_delivery.h"
#include "render/clip_validation.h"
#include "render/output_path_policy.h"
#include "render/output_roots.h"

namespace sorvane::render {

RenderStart render_sequence(const LaunchDetached& launch, SequenceRenderOptions options) {
  if (options.clips.empty()) return common::unexpected(std::string("No clips to render"));
  if (auto refused = validate_clip_inputs(options.clips)) return common::unexpected(std::move(*refused));
  if (auto refused = prepare_output_path(options.output_path, render_output_roots())) {
    return common::unexpected(std::move(*refused));
  }
  RenderJobState& state = render_job_state();
  // Has to come before the claim, which is refused while the slot is processing; abandoning the
  // old job is what frees it.
  if (auto abandoned = state.abandon_unresponsive_job()) {
    log::logger(log::kRender)->error("❌ Render {} abandoned: it did not end within {} s of its cancel", *abandoned,
                                     kAbandonAfterCancel.count() / 1000);
  }
  const std::string job_id = common::new_uuid_v4();
  if (!state.claim(job_id)) {
    return common::unexpected(
        std::string("A render is already in progress. Cancel it or wait for it to complete."));
  }
  // The job and, below, the directives are both taken from `options` before it is moved into the
  // work; after the move its strings and lists can no longer be relied on.
  state::RenderJob job{job_id,
                       options.clips.front().path,
                       options.output_path,
                       0.0,
                       state::RenderStatus::Processing,
                       common::rfc3339_timestamp(std::chrono::system_clock::now()),
                       std::nullopt};
  auto work = std::make_shared<RenderWork>();
  work->job_id = job_id;
  work->directives = render_directives(options);
  work->options = std::move(options);
  // Both closures share `work`, so it lives as long as either is kept. The second one stands in
  // when the worker is not run: without it the claimed slot would stay processing and later
  // renders would be refused.
  launch(DetachedTask{
      [work, &state] { run_render_worker(state, *work); },
      [work, &state] {
        state.finish_failed(work->job_id, "Render was not run: the application is shutting down");
      }});
  return job;
}

SequenceRenderOptions single_clip_options(const RenderOptions& options, RenderQuality quality) {
  SequenceRenderOptions sequence;
  sequence.clips.push_back({options.video_path, options.markers.trim_in, options.markers.trim_out, std::nullopt});
  sequence.output_path = options.output_path;
  sequence.music_path = options.music_path;
  // Without a music sync the offset and the fade-out time keep their defaults, even when a music
  // path is set.
  if (options.music_sync) {
    sequence.music_start_offset = options.music_sync->music_start_offset;
    sequence.music_fade_out_at = options.music_sync->fade_out_at;
  }
  sequence.quality = quality;
  return sequence;  // every other field keeps its "none" default
}

RenderStart render_preview(const LaunchDetached& launch, const RenderOptions& options) {
  return render_sequence(launch, single_clip_options(options, RenderQuality::Preview));
}

RenderStart render_final(const LaunchDetached& launch, const RenderOptions& options) {
  return render_sequence(launch, single_clip_options(options, RenderQuality::Final));
}

RenderProgressInfo get_render_progress() {
  const JobSnapshot job = render_job_state().snapshot();
  // The engine's counter speaks for the job only while the job's own engine
  // call runs; before it, it still holds the last render's value.
  const uint32_t engine =
      job.engine_export_running ? native::RENDER_PROGRESS.load(std::memory_order_acquire) : 0;
  // While a reel runs the counter is the reel's: the job's call waits for it.
  std::optional<double> reel;
  if (job.vertical_export_running && !job.engine_export_running) {
    reel = static_cast<double>(native::RENDER_PROGRESS.load(std::memory_order_acquire));
  }
  // With 10 stored and the engine at 42 the answer is 42; once the engine call has ended `engine`
  // is 0 and the stored value stands.
  return {job.render_id, static_cast<double>(std::max(engine, job.progress)), status_of(job.status),
          job.error, reel};
}

bool cancel_render(const LaunchDetached& launch) {
  RenderJobState& state = render_job_state();
  const CancelRequest request = state.request_cancel();
  // Either no job is running or its engine call has not begun. In the second case the flag set by
  // request_cancel is enough, because begin_job_export tests it before letting the call start.
  if (!request.engine_export_running) return true;
  if (!native::cancel_export()) {
    // The id is copied into the task, which can run after `request` is gone.
    const std::string job_id = request.job_id;
    launch(DetachedTask{[&state, job_id] { deliver_cancel(state, job_id, &native::cancel_export); }, [] {}});
  }
  // request_cancel zeroes the stored progress, but get_render_progress takes the larger of the two
  // values, so the engine's counter has to be zeroed as well.
  native::RENDER_PROGRESS.store(0, std::memory_order_release);
  return true;
}

}  // namespace sorvane::render
