#pragma once
// The window's application handle as a command that reads a file the page
// names sees it: nothing but what the operator picked in a file dialog.
#include <filesystem>
#include <vector>

#include "shell/app_handle.h"

namespace sorvane::testing {

class PickingAppHandle final : public shell::AppHandle {
 public:
  void emit(std::string_view, const nlohmann::json&) override {}
  void allow_asset_file(const std::filesystem::path&) override {}
  void exit(int) override {}
  std::vector<std::filesystem::path> picked_paths() const override { return picked; }

  std::vector<std::filesystem::path> picked;  // canonical, as the dialog's paths are kept
};

}  // namespace sorvane::testing
