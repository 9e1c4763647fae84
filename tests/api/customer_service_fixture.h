#pragma once
// A development service per test, a connection to it, and the service
// client's log lines captured.
#include "api/api_connection.h"
#include "dev_service/dev_service.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::api::testing {

using devservice::Json;

class ServiceClientTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ApiConnection api() const;
  // Back to the demo data (scripts and request log cleared), signed in anew.
  void reset_service();
  // Queues `replies` (each {"status", "body"|"json", ...}) for `method` and
  // `path` (exact, or a prefix ending in '*').
  void script(const std::string& method, const std::string& path, const Json& replies);
  // The requests the service received whose path starts with `prefix`.
  std::vector<Json> received(const std::string& prefix);
  // The value of a header of a received request, when it was sent.
  static std::optional<std::string> header(const Json& request, const std::string& name);
  // "level message" lines the service client logged, in order.
  std::vector<std::string> logged() const;
  // Every logged line, joined.
  std::string log_text() const;

  devservice::DevService service;
  std::string token;

 private:
  std::shared_ptr<shell::HttpClient> http_ = std::make_shared<shell::HttpClient>();
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> lines_;
};

}  // namespace sorvane::api::testing
