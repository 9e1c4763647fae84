#pragma once
// Position data in GPMF telemetry. A sidecar leaves the machine when it is
// shared for better detection, which needs motion, never where the jump was:
// its streams that carry a GPS key are blanked before it is written.
#include <cstddef>
#include <cstdint>
#include <span>

namespace sorvane::analysis {

// Zeroes the payload of every stream (`STRM` of a `DEVC`) in `gpmf` that holds
// a key beginning with "GPS" (positions, fix, precision, time). Sizes stay as
// they were, so the sample tables that point at the bytes stay valid; a zeroed
// stream reads as an empty one. Answers how many streams were blanked.
std::size_t blank_position_streams(std::span<std::uint8_t> gpmf);

}  // namespace sorvane::analysis
