/*
 * Resolves a dialog's answer to canonical paths in a mutex-guarded set, so a path picked twice is
 * held once; list returns a copy taken under the same lock.
 */
#include "picked_paths.h"

#include <system_error>

namespace sorvane::host {

void PickedPaths::add(const nlohmann::ordered_json& dialog_answer) {
  const auto keep = [this](const nlohmann::ordered_json& path) {
    // A null answer, or a list entry that is not text, adds nothing.
    if (!path.is_string()) return;
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(path.get<std::string>(), error);
    if (error || canonical == canonical.root_path()) return;  // the whole system is never picked
    std::lock_guard lock(mutex_);
    picked_.insert(std::move(canonical));
  };
  if (dialog_answer.is_array()) {
    for (const auto& path : dialog_answer) keep(path);
  } else {
    keep(dialog_answer);
  }
}

std::vector<std::filesystem::path> PickedPaths::list() const {
  std::lock_guard lock(mutex_);
  return {picked_.begin(), picked_.end()};
}

}  // namespace sorvane::host
