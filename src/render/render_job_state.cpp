/*
 * Holds the one render slot and arranges turns on the engine between the job's own export and the
 * vertical exports, which may overlap each other. A job goes through claim, begin_job_export,
 * end_job_export and a finish method, with record writing how it ended. Writes that carry a job id
 * are dropped when that job is no longer current, so a late worker cannot disturb its successor.
 * One mutex guards the shared fields, and `changed_` wakes the waiters to test their conditions
 * again.
 */
#include "render/render_job_state.h"

#include "common/ascii_case.h"

namespace sorvane::render {
namespace {

bool mentions_cancelled(std::string_view text) {
  return common::ascii_lower(text).find("cancelled") != std::string::npos;
}

}  // namespace

bool RenderJobState::claim(const std::string& job_id) {
  std::lock_guard lock(mutex_);
  // Only a processing slot blocks a claim. A finished one is overwritten, and its error and cancel
  // request are cleared so that the new job does not inherit them.
  if (status_ == SlotCode::processing) return false;
  status_ = SlotCode::processing;
  id_ = job_id;
  progress_ = 0;
  error_.reset();
  cancel_requested_ = false;
  return true;
}

void RenderJobState::set_progress(const std::string& job_id, uint32_t percent) {
  std::lock_guard lock(mutex_);
  if (is_current(job_id)) progress_ = percent;
}

bool RenderJobState::cancel_requested(const std::string& job_id) const {
  std::lock_guard lock(mutex_);
  return is_current(job_id) && cancel_requested_;
}

std::optional<std::string> RenderJobState::abandon_unresponsive_job() {
  std::lock_guard lock(mutex_);
  if (status_ != SlotCode::processing || !id_ || !cancel_requested_) return std::nullopt;
  if (now_() - cancel_requested_at_ < abandon_after_cancel_) return std::nullopt;
  const std::string job_id = *id_;
  // The hold on the engine is dropped too; left in place, it would keep begin_vertical_export
  // waiting for a job that may not come back.
  if (job_export_ == job_id) job_export_.reset();
  record(job_id, SlotCode::failed, kAbandonedRenderText);
  return job_id;
}

CancelRequest RenderJobState::request_cancel() {
  std::lock_guard lock(mutex_);
  if (status_ != SlotCode::processing || !id_) return {};
  // The first request counts: asking again does not put the abandonment off.
  if (!cancel_requested_) cancel_requested_at_ = now_();
  // The status stays processing: the slot is freed only when the job's end is recorded, by a
  // finish method or by the abandonment.
  cancel_requested_ = true;
  progress_ = 0;
  error_ = "Render cancellation requested";
  changed_.notify_all();
  return {true, *id_, job_export_ == *id_};
}

// Waits until no vertical export runs, then takes the engine for the job. False means the job was
// cancelled or replaced in the meantime and must not start its export.
bool RenderJobState::begin_job_export(const std::string& job_id) {
  std::unique_lock lock(mutex_);
  auto cancelled = [&] { return !is_current(job_id) || cancel_requested_; };
  // While this is set no new vertical export begins, so a steady run of them cannot keep the count
  // from reaching 0.
  job_export_waiting_ = true;
  changed_.wait(lock, [&] { return vertical_exports_ == 0 || cancelled(); });
  job_export_waiting_ = false;
  if (cancelled()) {
    changed_.notify_all();  // reels held back by the wait may go on
    return false;
  }
  job_export_ = job_id;
  return true;
}

void RenderJobState::end_job_export(const std::string& job_id) {
  std::lock_guard lock(mutex_);
  if (job_export_ == job_id) job_export_.reset();
  changed_.notify_all();
}

bool RenderJobState::job_export_running(const std::string& job_id) const {
  std::lock_guard lock(mutex_);
  return is_current(job_id) && job_export_ == job_id;
}

void RenderJobState::wait_for_job_export_end(const std::string& job_id,
                                             std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Returns at the limit just as at the end of the export, without telling which;
  // job_export_running gives the answer.
  changed_.wait_for(lock, limit, [&] { return !(is_current(job_id) && job_export_ == job_id); });
}

void RenderJobState::begin_vertical_export() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !job_export_ && !job_export_waiting_; });
  ++vertical_exports_;
}

void RenderJobState::end_vertical_export() {
  std::lock_guard lock(mutex_);
  --vertical_exports_;
  changed_.notify_all();
}

void RenderJobState::record(const std::string& job_id, SlotCode code,
                            std::optional<std::string> error) {
  // Under the lock. The cancel request is cleared only while this job still
  // holds the id: once a newer job claimed the slot the request is its own.
  if (!is_current(job_id)) return;
  status_ = code;
  error_ = std::move(error);
  cancel_requested_ = false;
  changed_.notify_all();
}

SlotCode RenderJobState::finish(const std::string& job_id, const EngineOutcome& outcome) {
  std::lock_guard lock(mutex_);
  // A job that is no longer current gets the slot's present status, not a verdict on its own
  // outcome.
  if (!is_current(job_id)) return status_;
  if (outcome.error) {
    progress_ = outcome.engine_progress;
    // A cancel shows either as the request flag or in the engine's own error text; both are
    // recorded as cancelled, not failed.
    if (cancel_requested_ || mentions_cancelled(*outcome.error)) {
      record(job_id, SlotCode::cancelled, "Render cancelled");
    } else {
      record(job_id, SlotCode::failed, *outcome.error);
    }
  } else {
    // Success of the engine call counts for at least 95, and 100 waits for a confirmed output.
    // With the engine at 60 and no file, the job ends as failed at 95. A cancel request is tested
    // first and wins even over a confirmed file.
    progress_ = std::max<uint32_t>(outcome.engine_progress, 95);
    if (cancel_requested_) {
      record(job_id, SlotCode::cancelled, "Render cancelled");
    } else if (!outcome.output_confirmed) {
      record(job_id, SlotCode::failed, "Output file not created");
    } else {
      progress_ = 100;
      record(job_id, SlotCode::complete, std::nullopt);
    }
  }
  return status_;
}

void RenderJobState::finish_cancelled(const std::string& job_id) {
  std::lock_guard lock(mutex_);
  record(job_id, SlotCode::cancelled, "Render cancelled");
}

void RenderJobState::finish_failed(const std::string& job_id, const std::string& text) {
  std::lock_guard lock(mutex_);
  record(job_id, SlotCode::failed, text);
}

JobSnapshot RenderJobState::snapshot() const {
  std::lock_guard lock(mutex_);
  // has_value() is needed because two empty optionals compare equal: before the first job both are
  // empty and would read as a running export.
  return {id_, status_, progress_, job_export_.has_value() && job_export_ == id_, error_, vertical_exports_ > 0};
}

RenderJobState& render_job_state() {
  // Built on first use and the same object for every caller, which is why detached tasks can
  // capture a reference to it.
  static RenderJobState instance;
  return instance;
}

state::RenderStatus status_of(SlotCode code) {
  switch (code) {
    case SlotCode::processing: return state::RenderStatus::Processing;
    case SlotCode::complete: return state::RenderStatus::Complete;
    case SlotCode::failed: return state::RenderStatus::Failed;
    case SlotCode::cancelled: return state::RenderStatus::Cancelled;
    case SlotCode::idle: break;
  }
  // An idle slot, one not claimed yet, is reported as Queued.
  return state::RenderStatus::Queued;
}

}  // namespace sorvane::render
