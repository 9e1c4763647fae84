#pragma once
// How long a clip is, for the commands that analyse it.
#include <string>

#include "analysis/blocking_step.h"
#include "common/expected.h"

namespace sorvane::analysis {

// The clip's duration in seconds: the engine's answer, else the container's
// movie header, else 0 (unknown). Each read is one blocking step; only a
// step that dies gives an error text ("Duration task join error: ..." or
// "Duration fallback task join error: ...").
common::Expected<double, std::string> clip_duration(const std::string& path, const BlockingStepRunner& run_step);

}  // namespace sorvane::analysis
