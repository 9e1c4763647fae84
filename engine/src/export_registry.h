// The registration of running exports, through which a cancel reaches them.
// A list, not one slot: a 9:16 reel may start beside a render and finish
// first; each export removes only itself, so a cancel still reaches the
// render afterwards. A cancel goes to the export registered last that is
// still running.
#pragma once

#include <memory>

#include "export_session.h"

namespace sorvane::engine {

// Registered from construction until destruction (or release()).
class ExportRegistration {
 public:
  explicit ExportRegistration(std::shared_ptr<ExportSession> session);
  ~ExportRegistration() { release(); }
  ExportRegistration(const ExportRegistration&) = delete;
  ExportRegistration& operator=(const ExportRegistration&) = delete;

  void release();

 private:
  std::shared_ptr<ExportSession> session_;
};

// Asks the most recently registered running export to stop. True when one
// was registered. The registration itself is left to its owner.
bool cancel_latest_export();

}  // namespace sorvane::engine
