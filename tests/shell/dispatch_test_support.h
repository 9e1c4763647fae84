#pragma once
// Helpers for driving a dispatcher from tests.
#include "shell/app_handle.h"
#include "shell/dispatcher.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::shell::testing {

class NullAppHandle final : public AppHandle {
 public:
  void emit(std::string_view, const nlohmann::json&) override {}
  void allow_asset_file(const std::filesystem::path&) override {}
  void exit(int) override {}
};

// Dispatches and waits up to `limit` for the answer; nullopt when the name
// was not handled. Fails the test when no answer came in time.
std::optional<Answer> call(Dispatcher& dispatcher, std::string_view name,
                           const std::string& args_json,
                           std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace sorvane::shell::testing
