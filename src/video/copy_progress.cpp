/*
 * Turns the byte counts of one copy job into progress events for the page. A report first passes
 * the job and interval checks, then works out the percentage and the average speed since
 * construction. A standard exception from sending is logged at debug level and does not reach the
 * copying code.
 */
#include "video/copy_progress.h"

#include <algorithm>
#include <exception>

#include "common/json_writer.h"
#include "common/log.h"
#include "video/copied_media_file.h"

namespace sorvane::video {

// last_event_ starts one interval back, so the first report passes the 150 ms check at once.
CopyProgress::CopyProgress(shell::AppHandle* app, std::optional<std::string> job_id,
                           std::uint64_t total_bytes, std::uint64_t total_files)
    : app_(app),
      job_id_(std::move(job_id)),
      total_bytes_(total_bytes),
      total_files_(total_files),
      started_(Clock::now()),
      last_event_(started_ - kMinInterval) {}

double CopyProgress::elapsed_seconds() const {
  return std::max(std::chrono::duration<double>(Clock::now() - started_).count(), 0.001);
}

void CopyProgress::report(std::uint64_t copied_bytes, std::uint64_t file_index,
                          const std::string& current_file, bool forced) {
  if (!job_id_ || app_ == nullptr) return;
  const Clock::time_point now = Clock::now();
  if (!forced && now - last_event_ < kMinInterval) return;
  // A forced event restarts the interval too.
  last_event_ = now;
  MediaCopyProgress event;
  event.job_id = *job_id_;
  // 150 of 600 bytes gives 25.0; a job of zero bytes counts as done, which avoids dividing by
  // zero, and the clamp holds at 100 if more is copied than the total.
  event.progress = total_bytes_ == 0
                       ? 100.0
                       : std::clamp(static_cast<double>(copied_bytes) / static_cast<double>(total_bytes_) * 100.0,
                                    0.0, 100.0);
  event.copied_bytes = copied_bytes;
  event.total_bytes = total_bytes_;
  event.file_index = file_index;
  event.total_files = total_files_;
  event.current_file = current_file;
  event.bytes_per_second = static_cast<double>(copied_bytes) / elapsed_seconds();
  emit_ignoring_failure(*app_, kMediaCopyProgressEvent, common::to_json_value(event));
}

void emit_ignoring_failure(shell::AppHandle& app, const char* event, const nlohmann::json& payload) {
  try {
    app.emit(event, payload);
  } catch (const std::exception& failure) {
    log::logger(log::kVideo)->debug("Could not send {}: {}", event, failure.what());
  }
}

}  // namespace sorvane::video
