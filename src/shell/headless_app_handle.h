#pragma once
// The application handle of a run without a window (`sorvane invoke`):
// events have no page to reach, asset grants have no page to use them, and
// an exit request is remembered for the caller to act on.
#include "shell/app_handle.h"

#include <atomic>
#include <optional>

namespace sorvane::shell {

class HeadlessAppHandle final : public AppHandle {
 public:
  void emit(std::string_view event, const nlohmann::json& payload) override;
  void allow_asset_file(const std::filesystem::path& file) override;
  void exit(int code) override;

  // The exit code a command asked for, if any.
  std::optional<int> requested_exit() const;

 private:
  std::atomic<bool> exit_requested_{false};
  std::atomic<int> exit_code_{0};
};

}  // namespace sorvane::shell
