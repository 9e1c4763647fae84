/*
 * Runs each test against a development service started for it, and gives the test a signed-in
 * token, scripted replies, the requests that arrived and the client's log lines. SetUp attaches a
 * ring-buffer sink to the API logger and TearDown takes it off again, so a derived fixture that
 * overrides either must call the base version too.
 */
#include "customer_service_fixture.h"

#include "common/log.h"

#include <algorithm>

namespace sorvane::api::testing {

void ServiceClientTest::SetUp() {
  service.start();
  token = service.sign_in_demo_operator();
  lines_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(256);
  lines_->set_pattern("%l %v");
  auto logger = log::logger(log::kApi);
  logger->set_level(spdlog::level::info);
  logger->sinks().push_back(lines_);
}

void ServiceClientTest::TearDown() {
  auto& sinks = log::logger(log::kApi)->sinks();
  // The logger outlives the test, so a sink left on it would go on collecting in later ones. Other
  // sinks stay.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), lines_), sinks.end());
  // Idle keep-alive connections would hold the service's stop until they time out.
  http_.reset();
  service.stop();
}

// The token is replaced too, so pass the member after a reset, not a copy taken before it.
void ServiceClientTest::reset_service() {
  service.reset();
  token = service.sign_in_demo_operator();
}

ApiConnection ServiceClientTest::api() const { return ApiConnection(http_, service.base_url()); }

void ServiceClientTest::script(const std::string& method, const std::string& path, const Json& replies) {
  service.script(Json{{"method", method}, {"path", path}, {"replies", replies}});
}

std::vector<Json> ServiceClientTest::received(const std::string& prefix) {
  std::vector<Json> matching;
  for (const Json& request : service.requests()) {
    if (request["path"].get<std::string>().rfind(prefix, 0) == 0) matching.push_back(request);
  }
  return matching;
}

std::optional<std::string> ServiceClientTest::header(const Json& request, const std::string& name) {
  for (const Json& pair : request["headers"]) {
    if (pair[0].get<std::string>() == name) return pair[1].get<std::string>();
  }
  return std::nullopt;
}

// Formatted lines come with their line end, which is stripped here. The buffer holds 256 lines, so
// older ones drop out first.
std::vector<std::string> ServiceClientTest::logged() const {
  std::vector<std::string> lines = lines_->last_formatted();
  for (std::string& line : lines) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  }
  return lines;
}

std::string ServiceClientTest::log_text() const {
  std::string text;
  for (const std::string& line : logged()) text += line + "\n";
  return text;
}

}  // namespace sorvane::api::testing
