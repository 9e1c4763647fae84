#pragma once
// Exit candidates on the sensor windows (three families, at most one
// candidate per window) and the choice of the exit among them.
#include <optional>
#include <vector>

#include "analysis/detection_result.h"
#include "analysis/window_math.h"

namespace sorvane::analysis {

// Where the exit search starts: a tenth of the accelerometer span, kept
// within 5-30 s for spans of 30 s or more and within 0.5-5 s below that.
double exit_search_start(double span);

// Every exit candidate, in window order. Windows before min(search_start,
// 15) are skipped; the drogue-dip family may fire between that and
// `search_start`, the other two only from `search_start` on.
std::vector<DetectionCandidate> scan_exit_candidates(Windows windows, double search_start);

// Whether the candidate may be chosen as the exit by its family and score.
bool is_strong_exit_label(const DetectionCandidate& candidate);

// The earliest strong candidate within 0.75 of the best strong score
// (equal times: the higher score; a full tie: the first found); nothing
// when no candidate is strong.
std::optional<DetectionCandidate> choose_exit(const std::vector<DetectionCandidate>& candidates);

}  // namespace sorvane::analysis
