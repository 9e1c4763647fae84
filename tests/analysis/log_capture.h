/*
 * Hooks an in-memory sink into the analysis logger for the lifetime of one object, so a test can
 * match logged lines word for word. Destruction takes the sink out and restores the old level.
 */
#pragma once
// Captures the lines jump analysis logs while a test runs.
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/log.h"

namespace sorvane::analysis::testing {

class LogCapture {
 public:
  LogCapture() : logger_(sorvane::log::logger(sorvane::log::kAnalysis)) {
    // The ring holds 256 messages; beyond that the oldest are overwritten and can no longer be
    // found.
    sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
    sink_->set_pattern("%l %v");
    logger_->sinks().push_back(sink_);
    previous_level_ = logger_->level();
    logger_->set_level(spdlog::level::trace);
  }
  ~LogCapture() {
    auto& sinks = logger_->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    logger_->set_level(previous_level_);
  }
  // Lines as "<level> <message>", e.g. "info ACCL: using SCAL=418".
  std::vector<std::string> lines() const { return sink_->last_formatted(); }
  bool contains(const std::string& line) const {
    for (auto l : lines()) {
      while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
      if (l == line) return true;
    }
    return false;
  }

 private:
  std::shared_ptr<spdlog::logger> logger_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
  spdlog::level::level_enum previous_level_;
};

}  // namespace sorvane::analysis::testing
