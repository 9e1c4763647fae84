#pragma once
// The command that finds a clip's freefall exit and canopy opening.
#include <string>

#include "analysis/blocking_step.h"
#include "analysis/detection_result.h"
#include "common/expected.h"
#include "shell/app_handle.h"

namespace sorvane::analysis {

// Command `detect_skydive_moments` (argument `videoPath`): the clip's
// duration (engine, then the container's movie header, then 0), its GPMF
// telemetry, then detection. A clip without usable telemetry answers the
// "none" result; a clip outside the allowed roots and what the operator
// picked answers the path policy's refusal, and a blocking step that dies
// its error text.
common::Expected<DetectionResult, std::string> detect_skydive_moments(shell::AppHandle& app,
                                                                      const std::string& video_path);

// The same with the blocking steps run by `run_step`.
common::Expected<DetectionResult, std::string> detect_skydive_moments_using(
    const std::string& video_path, const BlockingStepRunner& run_step);

}  // namespace sorvane::analysis
