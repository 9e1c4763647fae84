#pragma once
// The lines one test logs under one target (card ingest unless named), as
// "<level> <message>".
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/log.h"

namespace sorvane::video::testing {

class LogCapture {
 public:
  explicit LogCapture(std::string_view target = log::kVideo)
      : target_(target), sink_(std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256)) {
    sink_->set_pattern("%l %v");
    log::logger(target_)->sinks().push_back(sink_);
  }
  ~LogCapture() {
    auto& sinks = log::logger(target_)->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const {
    std::vector<std::string> lines = sink_->last_formatted();
    for (std::string& line : lines) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    }
    return lines;
  }

 private:
  std::string_view target_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_;
};

}  // namespace sorvane::video::testing
