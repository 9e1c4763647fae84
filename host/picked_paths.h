#pragma once
// The files and folders the operator picked in the window's file dialog this
// run. The page may name files inside them for reading as it may name files
// inside the allowed roots: a folder imported from a network share or a
// second disk stays usable. Any thread.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

namespace sorvane::host {

class PickedPaths {
 public:
  // Takes a dialog's answer: a path, a list of paths, or null. Each is kept
  // in its canonical form; one that cannot be resolved is left out.
  void add(const nlohmann::ordered_json& dialog_answer);
  std::vector<std::filesystem::path> list() const;

 private:
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> picked_;
};

}  // namespace sorvane::host
