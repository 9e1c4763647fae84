#pragma once
// The command that finds a clip's freefall exit and canopy opening.
#include <functional>
#include <string>
#include <variant>

#include "analysis/detection_result.h"
#include "common/expected.h"

namespace sorvane::analysis {

// Runs one step of blocking work (a file or engine read) and waits for it.
// Answers the description of the failure when the step died instead of
// finishing.
using BlockingStepRunner =
    std::function<common::Expected<std::monostate, std::string>(const std::function<void()>& step)>;

// Runs the step on the calling thread; an exception escaping it is the
// failure. The command itself runs on the blocking pool, so its steps may.
BlockingStepRunner run_step_in_place();

// Command `detect_skydive_moments` (argument `videoPath`): the clip's
// duration (engine, then the container's movie header, then 0), its GPMF
// telemetry, then detection. A clip without usable telemetry answers the
// "none" result; only a blocking step that dies gives an error text.
common::Expected<DetectionResult, std::string> detect_skydive_moments(const std::string& video_path);

// The same with the blocking steps run by `run_step`.
common::Expected<DetectionResult, std::string> detect_skydive_moments_using(
    const std::string& video_path, const BlockingStepRunner& run_step);

}  // namespace sorvane::analysis
