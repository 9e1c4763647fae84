#pragma once
// The render job state: the one render slot, the job's id, status, progress,
// error and cancel request, and whose export may run in the engine. One
// process-wide instance (render_job_state()); every step holds its lock only
// to read or write a few fields, never across an engine call.
//
// Why the export turns: the engine cancels the export it registered last and
// has one progress counter. A 9:16 reel rendered beside a job would take the
// job's cancel and overwrite its progress, so a reel and the job's engine
// call never run at the same time (reels among themselves may).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "state/render_status.h"

namespace sorvane::render {

// The render status codes of the slot.
enum class SlotCode : uint32_t { idle = 0, processing = 1, complete = 2, failed = 3, cancelled = 4 };

// What get_render_progress reports, read in one step.
struct JobSnapshot {
  std::optional<std::string> render_id;
  SlotCode status = SlotCode::idle;
  uint32_t progress = 0;             // the job's own percentage
  bool engine_export_running = false;  // the job's engine call is in flight
  std::optional<std::string> error;
  bool vertical_export_running = false;  // a reel's engine call is in flight
};

// How a job's engine call ended, as the worker saw it.
struct EngineOutcome {
  std::optional<std::string> error;  // the bridge's text; none on success
  uint32_t engine_progress = 0;      // the engine's percentage right after the call
  bool output_confirmed = false;     // the output exists and is not empty
};

// What a cancel found.
struct CancelRequest {
  bool job_running = false;           // a job held the slot
  std::string job_id;                 // its id, when one did
  bool engine_export_running = false;  // its engine call was in flight
};

// How long a job may hold the slot after its cancel was asked for. The
// engine stops a cancelled export within a fraction of a second; a job
// still there after this is taken as lost (its engine call never returns),
// so it cannot hold every later render back until the app restarts.
inline constexpr std::chrono::milliseconds kAbandonAfterCancel{30'000};

// The error of a job released that way.
inline constexpr const char* kAbandonedRenderText =
    "The render stopped responding and did not end after it was cancelled; it was abandoned so the next "
    "render can start";

class RenderJobState {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RenderJobState(std::chrono::milliseconds abandon_after_cancel = kAbandonAfterCancel,
                          std::function<Clock::time_point()> now = Clock::now)
      : abandon_after_cancel_(abandon_after_cancel), now_(std::move(now)) {}

  // Records kAbandonedRenderText as the failure of the job holding the slot
  // when its cancel was asked for at least `abandon_after_cancel` ago, and
  // releases the slot and its engine turn; its worker's late records then
  // change nothing. Answers the id of the job abandoned.
  std::optional<std::string> abandon_unresponsive_job();

  // Claims the slot for `job_id` (status 0, 2, 3 or 4): the id is set, the
  // progress 0, the error and any cancel request cleared. False while a job
  // holds the slot.
  bool claim(const std::string& job_id);

  void set_progress(const std::string& job_id, uint32_t percent);
  bool cancel_requested(const std::string& job_id) const;

  // Sets the cancel request of the job holding the slot, its error to
  // "Render cancellation requested" and its progress to 0, and wakes a job
  // waiting for its export turn. With no job running nothing changes.
  CancelRequest request_cancel();

  // The job's turn to call the engine: waits while reels run in the engine
  // (and keeps new reels out meanwhile). False when the job was cancelled
  // first; it must not call the engine then.
  bool begin_job_export(const std::string& job_id);
  void end_job_export(const std::string& job_id);
  bool job_export_running(const std::string& job_id) const;
  // Waits at most `limit` for the job's engine call to end.
  void wait_for_job_export_end(const std::string& job_id, std::chrono::milliseconds limit);

  // A reel's engine call: waits while the job's does (or is about to).
  void begin_vertical_export();
  void end_vertical_export();

  // Records the job's outcome and releases the slot, in one step, and
  // answers the status recorded. A cancel request of this job decides
  // "Render cancelled"; an engine error containing "cancelled" in any case
  // too; an engine success without a confirmed output fails with "Output
  // file not created". Nothing changes when another job holds the id (the
  // outcome of an older worker never overwrites a newer job).
  SlotCode finish(const std::string& job_id, const EngineOutcome& outcome);
  // Records "Render cancelled" for a job that never reached the engine.
  void finish_cancelled(const std::string& job_id);
  // Records a failure with `text` (a worker torn down by an internal error).
  void finish_failed(const std::string& job_id, const std::string& text);

  JobSnapshot snapshot() const;

 private:
  bool is_current(const std::string& job_id) const { return id_ && *id_ == job_id; }
  void record(const std::string& job_id, SlotCode code, std::optional<std::string> error);

  const std::chrono::milliseconds abandon_after_cancel_;
  const std::function<Clock::time_point()> now_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  SlotCode status_ = SlotCode::idle;
  uint32_t progress_ = 0;
  std::optional<std::string> id_;
  std::optional<std::string> error_;
  bool cancel_requested_ = false;
  Clock::time_point cancel_requested_at_{};
  bool job_export_waiting_ = false;
  // The job whose engine call runs; an abandoned job's call no longer counts.
  std::optional<std::string> job_export_;
  int vertical_exports_ = 0;
};

// The process-wide job state.
RenderJobState& render_job_state();

// RenderStatus of a slot code.
state::RenderStatus status_of(SlotCode code);

}  // namespace sorvane::render
