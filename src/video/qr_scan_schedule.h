#pragma once
// When a clip is sampled for the customer's QR code. The camera flyer films
// the code in the first seconds, so those are sampled densely and the rest
// once a second.
#include <optional>
#include <vector>

namespace sorvane::video {

// Times in seconds from the clip's start, never empty: every 0.5 s from 0.5
// to 3, then every 1 s up to d, plus d itself when it lies more than 0.25 s
// after the last of those; a single time max(d, 0.1) when d is below 0.5.
// d is `scan_length` capped at 60 s, or 10 s when it is absent, not finite
// or not above 0.
std::vector<double> scan_timestamps_for_duration(std::optional<double> scan_length);

}  // namespace sorvane::video
