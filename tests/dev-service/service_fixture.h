#pragma once
// A development service per test, and a small client that speaks to it.
#include "dev_service/dev_service.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <optional>
#include <string>

namespace sorvane::devservice::testing {

struct Answer {
  int status = 0;  // 0: no answer (connection failed or dropped)
  std::string raw;
  Json json;  // the body read as JSON, or null
  httplib::Headers headers;
};

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override { service.stop(); }

  // `target` is a path with its query, or an absolute address on the service.
  Answer call(const std::string& method, const std::string& target, const std::optional<Json>& body = std::nullopt,
              const std::string& token = "", const httplib::Headers& extra = {});
  Answer put_bytes(const std::string& url, const std::string& bytes);
  Answer control(const std::string& method, const std::string& path, const std::optional<Json>& body = std::nullopt);

  DevService service;
  std::string token;  // the demo operator, signed in
};

}  // namespace sorvane::devservice::testing
