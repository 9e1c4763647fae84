/*
 * Gives each test a freshly reset fake engine and a sink that records what the native logger
 * writes. A derived fixture that overrides SetUp or TearDown has to call these versions too.
 */
#pragma once
// A test with the fake engine reset and the bridge's log lines captured.
#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/log.h"
#include "engine/fake/fake_engine_control.h"

namespace sorvane::native::testing {

namespace fake = sorvane::engine::fake;

class FakeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    // Keeps the last 64 lines; older ones drop out.
    lines_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(64);
    lines_->set_pattern("%l %v");
    log::logger(log::kNative)->sinks().push_back(lines_);
  }

  void TearDown() override {
    auto& sinks = log::logger(log::kNative)->sinks();
    // The logger outlives the test, so a sink left in it would pile up with each further test.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), lines_), sinks.end());
    fake::release_renders();
    fake::reset();
  }

  // "warning <message>" lines, in order.
  std::vector<std::string> logged() const {
    std::vector<std::string> lines = lines_->last_formatted();
    for (std::string& line : lines) {
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    }
    // The formatter ends each line with a line break, stripped above so tests can compare plain
    // text.
    return lines;
  }

 private:
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> lines_;
};

}  // namespace sorvane::native::testing
