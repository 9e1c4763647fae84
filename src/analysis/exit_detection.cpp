#include "analysis/exit_detection.h"

#include "analysis/candidate_labels.h"
#include "analysis/exit_families.h"

namespace sorvane::analysis {

namespace {
// Strong candidates this close to the best score count as equally good; the
// earliest of them is the exit.
constexpr double kExitScoreMargin = 0.75;
// Windows before this are never examined, even when the search starts later.
constexpr double kMaxSkipBound = 15.0;
}  // namespace

double exit_search_start(double span) {
  return span >= 30.0 ? clamp_to(0.1 * span, 5.0, 30.0) : clamp_to(0.1 * span, 0.5, 5.0);
}

std::vector<DetectionCandidate> scan_exit_candidates(Windows windows, double search_start) {
  const ExitScanContext scan{windows, search_start, low_runs(windows, 5.0), low_runs(windows, 7.5)};
  const double skip_bound = std::min(search_start, kMaxSkipBound);
  std::vector<DetectionCandidate> candidates;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    // Window 0 starts at 0, below every skip bound, so each window tried has a predecessor.
    if (windows[i].t < skip_bound || i == 0) continue;
    if (auto c = sustained_low_g_exit(scan, i)) {
      candidates.push_back(std::move(*c));
      continue;
    }
    const PriorLevel prior = prior_level(windows, i);
    if (auto c = sensor_transition_exit(scan, i, prior)) {
      candidates.push_back(std::move(*c));
    } else if (auto d = drogue_dip_exit(scan, i, prior)) {
      candidates.push_back(std::move(*d));
    }
  }
  return candidates;
}

bool is_strong_exit_label(const DetectionCandidate& c) {
  if (c.label == labels::kExitSustainedLowG) return true;
  if (c.label == labels::kExitSensorTransition || c.label == labels::kExitDrogueDip) return c.score >= 3.0;
  if (c.label == labels::kExitMarginalTransition) return c.score >= 3.6;
  return false;
}

std::optional<DetectionCandidate> choose_exit(const std::vector<DetectionCandidate>& candidates) {
  const DetectionCandidate* best = nullptr;
  for (const auto& c : candidates) {
    if (is_strong_exit_label(c) && (!best || c.score > best->score)) best = &c;
  }
  if (!best) return std::nullopt;
  const DetectionCandidate* chosen = nullptr;
  for (const auto& c : candidates) {
    if (!is_strong_exit_label(c) || !(c.score >= best->score - kExitScoreMargin)) continue;
    if (!chosen || c.time < chosen->time || (c.time == chosen->time && c.score > chosen->score)) {
      chosen = &c;
    }
  }
  return *chosen;
}

}  // namespace sorvane::analysis
