#include "export_registry.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace sorvane::engine {
namespace {

// The engine's only state shared between calls.
struct Registry {
  std::mutex mutex;
  std::vector<std::shared_ptr<ExportSession>> running;  // oldest first
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

ExportRegistration::ExportRegistration(std::shared_ptr<ExportSession> session)
    : session_(std::move(session)) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.running.push_back(session_);
}

void ExportRegistration::release() {
  if (!session_) return;
  auto& r = registry();
  {
    std::lock_guard lock(r.mutex);
    std::erase(r.running, session_);
  }
  session_.reset();
}

bool cancel_latest_export() {
  std::shared_ptr<ExportSession> latest;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.running.empty()) latest = r.running.back();
  }
  if (!latest) return false;
  latest->request_cancel();  // outside the lock: the lock guards the list only
  return true;
}

}  // namespace sorvane::engine
