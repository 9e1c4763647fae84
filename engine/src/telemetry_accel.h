// The accelerometer of a clip's GPMF telemetry track, averaged over 0.1 s
// windows and answered as a JSON array.
#pragma once

#include <optional>
#include <string>

namespace sorvane::engine {

// The JSON text, or nothing when the clip has no positive duration, no
// telemetry track, cannot be read, or holds no accelerometer sample.
std::optional<std::string> extract_gpmf_accel(const std::string& path);

}  // namespace sorvane::engine
