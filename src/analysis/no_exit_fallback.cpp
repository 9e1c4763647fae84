/*
 * Looks for the opening first when no exit was chosen, then works backwards to the exit. The
 * strongest opening-like window with low readings before it and a calm flight after it becomes the
 * anchor; without one the result stays as it was. The exit is then taken from the candidates
 * already listed, or else from the best relative dip, and when both fail only the opening is
 * reported.
 */
#include <fmt/format.h>

#include "analysis/candidate_labels.h"
#include "analysis/detail_text.h"
#include "analysis/detection_roads.h"
#include "analysis/exit_detection.h"
#include "common/log.h"

namespace sorvane::analysis {

namespace {

constexpr double kAnchoredConfidence = 0.55;
constexpr double kCorroboratedExitConfidence = 0.45;
constexpr double kDipExitConfidence = 0.5;

bool opening_like(const SensorWindow& w) {
  return w.acc_avg >= 20.0 || (w.acc_max >= 45.0 && w.gyro_max >= 2.0);
}

// A canopy flies steadily: the windows 6-20 s later read about 1 g with
// little spread, or never drop low. Near the end of the clip there is too
// little to see, and that counts as calm.
bool calm_canopy_after(Windows windows, const SensorWindow& w) {
  const Windows post = windows_between(windows, w.t + 6.0, Edge::kClosed, w.t + 20.0, Edge::kOpen);
  // Up to about 14 windows fit in this stretch. With fewer than 6, a window within 20 s of the
  // last one passes, while a gap in the middle of the clip does not.
  if (post.size() < 6) return w.t >= windows.back().t - 20.0;
  const double mean_avg = mean_of(post, &SensorWindow::acc_avg);
  const double mean_min = mean_of(post, &SensorWindow::acc_min);
  double range_sum = 0.0;
  for (const auto& x : post) range_sum += x.acc_max - x.acc_min;
  const double mean_range = range_sum / static_cast<double>(post.size());
  // Either test is enough. An average of 10 with a spread of 4 passes the first; an average of 15
  // whose lowest readings average 6 passes the second.
  return (mean_avg >= 8.0 && mean_avg <= 13.0 && mean_range <= 12.0) ||
         (mean_min >= 5.0 && mean_avg <= 20.0);
}

// Freefall before an opening shows in low single readings.
bool low_readings_before(Windows windows, const SensorWindow& w) {
  const Windows pre = windows_between(windows, w.t - 12.0, Edge::kClosed, w.t, Edge::kOpen);
  // Too few earlier windows to judge count as a pass, so an opening soon after the start isn't
  // thrown out here.
  return pre.size() < 6 || mean_of(pre, &SensorWindow::acc_min) < 6.0;
}

const SensorWindow* opening_anchor(Windows windows, double search_start) {
  const SensorWindow* anchor = nullptr;
  for (const auto& w : windows) {
    if (w.t < search_start || !opening_like(w)) continue;
    if (!calm_canopy_after(windows, w) || !low_readings_before(windows, w)) continue;
    if (!anchor || w.acc_avg > anchor->acc_avg) anchor = &w;
  }
  return anchor;
}

// A weak exit candidate 18-90 s before the opening that scores 2.5 or more.
const DetectionCandidate* corroborated_exit(const std::vector<DetectionCandidate>& exits, double opening) {
  const auto fits = [&](const DetectionCandidate& c) {
    const double lead = opening - c.time;
    return lead >= 18.0 && lead <= 90.0 && c.score >= 2.5;
  };
  const DetectionCandidate* best = nullptr;
  for (const auto& c : exits) {
    if (fits(c) && (!best || c.score > best->score)) best = &c;
  }
  if (!best) return nullptr;
  const DetectionCandidate* earliest = nullptr;
  // The earliest fitting candidate within 0.75 of the best score wins. With an opening at 100,
  // candidates at 40 (score 2.8) and 60 (score 3.4) put the bar at 2.65, and the one at 40 is
  // taken.
  for (const auto& c : exits) {
    if (fits(c) && c.score >= best->score - 0.75 && (!earliest || c.time < earliest->time)) earliest = &c;
  }
  return earliest;
}

struct Dip {
  double time = 0.0;
  double score = 0.0;
};

// The window where the acceleration drops furthest below its level of the
// 8 s before, at least 15 s before the opening.
std::optional<Dip> best_relative_dip(Windows windows, double opening) {
  std::optional<Dip> best;
  for (const auto& w : windows) {
    if (w.t < 8.0 || w.t > opening - 15.0) continue;
    const Windows pre8 = windows_between(windows, w.t - 8.0, Edge::kClosed, w.t, Edge::kOpen);
    const Windows post8 = windows_between(windows, w.t, Edge::kClosed, w.t + 8.0, Edge::kOpen);
    if (pre8.size() < 4 || post8.size() < 4) continue;
    const double pre_mean = mean_of(pre8, &SensorWindow::acc_avg);
    if (!(pre_mean >= 9.0)) continue;
    // The bar lies 1.5 below the earlier mean but never above 9.5: a mean of 9.8 gives 8.3, a mean
    // of 12 gives 9.5.
    const double thr = std::min(pre_mean - 1.5, 9.5);
    if (!(w.acc_avg <= thr)) continue;
    const std::size_t below = count_where(post8, [&](const SensorWindow& x) { return x.acc_avg <= thr; });
    const bool spike6 = any_where(windows_between(windows, w.t, Edge::kOpen, w.t + 6.0, Edge::kClosed),
                                  [](const SensorWindow& x) { return x.acc_avg >= 15.0 && x.gyro_max >= 8.0; });
    // Two low windows, this one included, are enough only when a hard, turning jolt follows within
    // 6 s.
    if (!(below >= 3 || (below == 2 && spike6))) continue;
    const double post_mean = mean_of(post8, &SensorWindow::acc_avg);
    const double post_min = min_of(post8, &SensorWindow::acc_avg);
    // Adds the drop, the number of low windows, half the depth under 9 and the spike bonus. Means
    // of 10 before and 6 after, 5 low windows and a minimum of 3 give 4 + 5 + 3 = 12, or 13.5 with
    // a spike.
    const double score = std::max(pre_mean - post_mean, 0.0) + static_cast<double>(below) +
                         std::max((9.0 - post_min) * 0.5, 0.0) + (spike6 ? 1.5 : 0.0);
    if (!best || score > best->score) best = Dip{w.t, score};
  }
  return best;
}

// Steps back second by second, at most four times, while the window one
// second earlier already dips low: the jumper left a little before the
// relative dip shows in the averages.
double walk_back(Windows windows, double from) {
  double current = from;
  for (int step = 0; step < 4; ++step) {
    // Half a second of tolerance lets times match that are not exactly 1.0 apart. From 50, windows
    // at 49 and 48 with minima of 2.0 and 3.0 and one at 47 with 5.0 give 48. A missing window
    // ends the walk too.
    const auto it = std::find_if(windows.begin(), windows.end(), [&](const SensorWindow& x) {
      return std::abs(x.t - (current - 1.0)) < 0.5;
    });
    if (it == windows.end() || it->acc_min > 3.5) break;
    current = it->t;
  }
  return current;
}

}  // namespace

void detect_without_exit(const DetectionContext& context, DetectionResult& result) {
  auto& diagnostics = result.diagnostics;
  const SensorWindow* anchor = opening_anchor(context.windows, context.search_start);
  if (!anchor) return;

  const double opening = refine_on_raw_samples(context.accel, context.t0, anchor->t);
  diagnostics.open_candidates.push_back(
      {std::string(labels::kOpeningCanopyConfirmed),
       "state=no_exit_fallback, strongest opening-like event with calm canopy after", opening,
       kAnchoredConfidence});
  // An opening refined to 80.0 gives a deploy time of 80.5 and a trim at 83.5.
  result.deploy_time = opening + 0.5;
  result.camera_opening_time = opening + 0.5;
  result.suggested_trim_out = opening + 3.5;
  result.deploy_confidence = kAnchoredConfidence;

  // The pointer refers into exit_candidates, so nothing may be added to that list while it is in
  // use. The dip road below adds its own entry, since its exit is not listed yet.
  if (const auto* exit = corroborated_exit(diagnostics.exit_candidates, opening)) {
    result.exit_time = exit->time;
    result.exit_confidence = kCorroboratedExitConfidence;
    sorvane::log::logger(sorvane::log::kAnalysis)
        ->info("EXIT {} — corroborated exit at {}s (candidate '{}' score {}) confirmed by "
               "calm-canopy opening at {}s",
               context.name, fixed1(exit->time), exit->label, fixed2(exit->score),
               common::format_real(opening));
    return;
  }
  if (const auto dip = best_relative_dip(context.windows, opening)) {
    const double exit_time = walk_back(context.windows, dip->time);
    diagnostics.exit_candidates.push_back(
        {std::string(labels::kExitAnchoredBackward),
         fmt::format("state=no_exit_fallback, best relative dip before anchored opening at {}s",
                     common::format_real(opening)),
         exit_time, dip->score});
    result.exit_time = exit_time;
    result.exit_confidence = kDipExitConfidence;
  }
}

}  // namespace sorvane::analysis
