#pragma once
// A development service per test, upload settings pointed at it (a data
// folder of the test's own, waits recorded instead of slept), and helpers to
// make files and read what storage received.
#include "api/api_connection.h"
#include "api/upload/upload_settings.h"
#include "dev_service/dev_service.h"
#include "../../support/temp_folder.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::api::upload::testing {

using devservice::Json;
namespace fs = std::filesystem;

class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Settings for this test's service and folders; waits go to waits().
  UploadSettings settings();
  ApiConnection api() const;

  // A file of `size` patterned bytes (the pattern shifted by `seed`) in the
  // test's media folder.
  fs::path make_file(const std::string& name, std::size_t size, int seed = 0);
  static std::string read_file(const fs::path& path);

  // The id of the demo customer called `name`.
  std::string customer_named(const std::string& name);
  // The bytes storage holds behind a public address of the service.
  std::optional<std::string> stored_at(const std::string& public_url);

  void script(const std::string& method, const std::string& path, const Json& replies);
  // The requests received whose path starts with `prefix`.
  std::vector<Json> received(const std::string& prefix);
  std::vector<Json> received(const std::string& method, const std::string& prefix);
  // The state files in the test's uploads folder.
  std::vector<fs::path> state_files() const;
  std::vector<std::chrono::milliseconds> waits() const;
  std::string log_text() const;

  devservice::DevService service;
  std::string token;
  sorvane::testing::TempFolder folder;
  fs::path data_dir;   // the application data folder
  fs::path media_dir;  // where the test's files lie (an allowed root)

 private:
  std::shared_ptr<shell::HttpClient> http_ = std::make_shared<shell::HttpClient>();
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> lines_;
  mutable std::mutex waits_mutex_;
  std::vector<std::chrono::milliseconds> waits_;
};

}  // namespace sorvane::api::upload::testing
