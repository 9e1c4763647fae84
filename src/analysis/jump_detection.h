#pragma once
// Finds the freefall exit and the canopy opening in one clip's telemetry.
#include <string_view>

#include "analysis/detection_result.h"
#include "analysis/gpmf_telemetry.h"

namespace sorvane::analysis {

// Cleans the telemetry, builds one-second windows, scores exit candidates,
// chooses the exit, then the opening (or, without an exit, anchors on the
// opening and looks for the exit backwards). `name` only names the clip in
// log lines. Never fails: every outcome is an "accelerometer" result,
// without an exit it carries a failure reason. Keeps no state.
DetectionResult detect_from_telemetry(const GpmfTelemetry& telemetry, std::string_view name);

}  // namespace sorvane::analysis
