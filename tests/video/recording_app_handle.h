#pragma once
// An application handle that records events and asset grants, can refuse
// some grants, and plays what the operator picked in a file dialog.
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/app_handle.h"

namespace sorvane::video::testing {

struct RecordedEvent {
  std::string name;
  nlohmann::json payload;
};

class RecordingAppHandle final : public shell::AppHandle {
 public:
  void emit(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::string(event), payload});
  }
  void allow_asset_file(const std::filesystem::path& file) override {
    std::lock_guard lock(mutex_);
    if (refused_.count(file.filename().string())) throw std::runtime_error("refused by scope");
    granted_.push_back(file.string());
  }
  void exit(int) override {}
  std::vector<std::filesystem::path> picked_paths() const override {
    std::lock_guard lock(mutex_);
    return picked_;
  }

  // As the file dialog would: the operator picked `path`.
  void pick(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    picked_.push_back(std::filesystem::canonical(path));
  }
  // Grants of a file with this name throw.
  void refuse(const std::string& file_name) { refused_.insert(file_name); }
  std::vector<std::string> granted() const {
    std::lock_guard lock(mutex_);
    return granted_;
  }
  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::string> refused_;
  std::vector<std::string> granted_;
  std::vector<RecordedEvent> events_;
  std::vector<std::filesystem::path> picked_;
};

}  // namespace sorvane::video::testing
