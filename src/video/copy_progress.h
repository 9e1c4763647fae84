#pragma once
// The progress events of one copy job: at most one per 150 ms while bytes
// flow, the first on the job's first chunk, and one forced after every file.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/app_handle.h"

namespace sorvane::video {

class CopyProgress {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kMinInterval{150};

  // Sends nothing when `job_id` is absent or `app` is null.
  CopyProgress(shell::AppHandle* app, std::optional<std::string> job_id, std::uint64_t total_bytes,
               std::uint64_t total_files);

  // `copied_bytes` of the whole job so far; `file_index` counts from 1.
  void report(std::uint64_t copied_bytes, std::uint64_t file_index, const std::string& current_file,
              bool forced);

  // Seconds since the copying started, at least 0.001.
  double elapsed_seconds() const;

  const std::optional<std::string>& job_id() const { return job_id_; }

 private:
  shell::AppHandle* app_;
  std::optional<std::string> job_id_;
  std::uint64_t total_bytes_;
  std::uint64_t total_files_;
  Clock::time_point started_;
  Clock::time_point last_event_;
};

// Sends one event; a page that cannot be reached is no reason to stop a copy.
void emit_ignoring_failure(shell::AppHandle& app, const char* event, const nlohmann::json& payload);

}  // namespace sorvane::video
