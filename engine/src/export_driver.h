// The export driver every render ends in: encoders, the temporary MPEG-4
// file, registration for cancel, the frame loop with progress, and the
// rename onto the output path when everything completed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "export_plan.h"
#include "export_session.h"

namespace sorvane::engine {

enum class ExportEnd { completed, no_session, failed, cancelled };

struct ExportOutcome {
  ExportEnd end;
  std::string error;  // for failed and no_session
};

// Runs the export of `timeline` into `output_path`. The session is
// registered (cancellable) from the moment the encoders and the temporary
// file exist until the export has ended; a cancel that was answered true
// always ends in `cancelled`. On completion the callback gets exactly one
// 1.0 before this returns; otherwise nothing after the last running report.
ExportOutcome run_export(Timeline& timeline, const std::string& output_path, bool use_hevc,
                         const std::shared_ptr<ExportSession>& session);

// Each render's codes for the driver's outcomes.
struct RenderCodes {
  int32_t no_session;
  int32_t failed;
  int32_t cancelled;
  const char* failure_prefix;  // printed before a failed export's cause
};

// Maps an outcome onto the render's code; prints the failure line.
// A missing session is left to the render, which knows its own line.
int32_t render_code(const ExportOutcome& outcome, const RenderCodes& codes);

}  // namespace sorvane::engine
