#pragma once
// Opening impulses and camera-flyer deployments in the windows more than
// 10 s after the exit, and the choice among them.
#include <optional>
#include <vector>

#include "analysis/detection_result.h"
#include "analysis/window_math.h"

namespace sorvane::analysis {

// Appends every opening candidate to `open` and every deployment candidate
// to `deploys`, in window order.
void scan_opening_candidates(Windows windows, double exit_time, std::vector<DetectionCandidate>& open,
                             std::vector<DetectionCandidate>& deploys);

struct OpeningChoice {
  std::optional<DetectionCandidate> opening;     // from the cluster, with its selection details
  std::optional<DetectionCandidate> deployment;  // near the opening, or the best overall without one
};

// The earliest strong member of the first cluster of qualifying openings;
// its new details are also written to its entry in `open`. Then the
// deployment near it, or without an opening the strongest deployment.
OpeningChoice choose_opening(std::vector<DetectionCandidate>& open,
                             const std::vector<DetectionCandidate>& deploys, double exit_time);

}  // namespace sorvane::analysis
