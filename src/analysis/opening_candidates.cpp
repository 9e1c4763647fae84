/*
 * Scans the sensor windows once and turns strong acceleration impulses into scored candidates. For
 * a window past the search delay, the scan works out motion figures around it and then tests two
 * independent gates, so one window can land in both lists or in neither. Label and score are
 * decided separately: a rejected candidate is still appended, with the figures behind the decision
 * written into its detail text. Whoever picks from the lists must therefore filter on the label,
 * as choose_opening does.
 */
#include "analysis/opening_candidates.h"

#include <fmt/format.h>

#include "analysis/candidate_labels.h"
#include "analysis/detail_text.h"

namespace sorvane::analysis {

namespace {

// Openings are looked for only this long after the exit.
constexpr double kOpeningSearchDelay = 10.0;

struct Neighbourhood {
  double gap = 0.0;
  double gyro3s_peak = 0.0;
  double gyro3s_avg = 0.0;
  double orient_delta3s = 0.0;
};

DetectionCandidate opening_candidate(const SensorWindow& w, const Neighbourhood& n) {
  // An acc_max of 42 gives (42 - 24) / 18 = 1.0 and an acc_avg of 14 gives (14 - 10) / 8 = 0.5, so
  // this term is 1.5; its ceiling is 3.
  const double impulse_cluster =
      clamp_to((w.acc_max - 24.0) / 18.0, 0.0, 2.0) + clamp_to((w.acc_avg - 10.0) / 8.0, 0.0, 1.0);
  const double gyro_motion =
      clamp_to(n.gyro3s_peak / 3.0, 0.0, 2.0) + clamp_to(n.gyro3s_avg / 1.2, 0.0, 1.0);
  const double orientation_delta = clamp_to(n.orient_delta3s / 0.35, 0.0, 1.0);
  // Prior and penalty meet at a gap of 35 s, where both are zero, so they never act together: a
  // gap of 42.5 s adds 0.5, one of 25 s takes 0.5 away.
  const double freefall_gap_prior = clamp_to((n.gap - 35.0) / 15.0, 0.0, 1.0);
  const double early_false_bump_penalty = clamp_to((35.0 - n.gap) / 20.0, 0.0, 1.0);
  const double total =
      impulse_cluster + gyro_motion + orientation_delta + freefall_gap_prior - early_false_bump_penalty;
  // The label rests on motion alone and ignores the total, so a hard impulse without rotation can
  // score high and still be labelled rejected.
  const bool turning = n.gyro3s_peak >= 2.5 || n.gyro3s_avg >= 1.0 || n.orient_delta3s >= 0.35;
  return {std::string(turning ? labels::kVisibleCustomerOpen : labels::kVisibleImpulseRejected),
          fmt::format("state=opening_candidate, scores impulse_cluster={}, gyro_motion={}, "
                      "orientation_delta={}, freefall_gap_prior={}, early_false_bump_penalty={}, "
                      "total={}; gap={}s, acc avg/max={}/{}, gyro3s avg/peak={}/{}, orient_delta3s={}",
                      fixed2(impulse_cluster), fixed2(gyro_motion), fixed2(orientation_delta),
                      fixed2(freefall_gap_prior), fixed2(early_false_bump_penalty), fixed2(total),
                      fixed1(n.gap), fixed1(w.acc_avg), fixed1(w.acc_max), fixed2(n.gyro3s_avg),
                      fixed2(n.gyro3s_peak), fixed2(n.orient_delta3s)),
          w.t, total};
}

DetectionCandidate deploy_candidate(Windows windows, const SensorWindow& w, const Neighbourhood& n) {
  const double score = (clamp_to((w.acc_max - 35.0) / 35.0, 0.0, 2.0) +
                        clamp_to((w.acc_avg - 18.0) / 10.0, 0.0, 2.5)) +
                       clamp_to(n.gyro3s_peak * 0.25, 0.0, 1.5);
  // The first 3 s after the impulse are left out: for an impulse at 50 s the span runs from just
  // after 53 s up to and including 58 s.
  const Windows post = windows_between(windows, w.t + 3.0, Edge::kOpen, w.t + 8.0, Edge::kClosed);
  const double post_avg = mean_of(post, &SensorWindow::acc_avg);
  // Freefall going on after the impulse means it was not an opening.
  const bool freefall_after = post.size() > 2 && post_avg < 7.0;
  // A rejected deployment gets -1, below the floor of 0 that the clamped terms give an accepted
  // one.
  return {std::string(freefall_after ? labels::kCameraDeployRejected : labels::kCameraDeploy),
          fmt::format("state=camera_deploy_fallback, gap={}s, acc avg/max={}/{}, gyro3s peak={}, "
                      "post3-8s avg={}",
                      fixed1(n.gap), fixed1(w.acc_avg), fixed1(w.acc_max), fixed2(n.gyro3s_peak),
                      post.empty() ? std::string("n/a") : fixed1(post_avg)),
          w.t, freefall_after ? -1.0 : score};
}

}  // namespace

void scan_opening_candidates(Windows windows, double exit_time, std::vector<DetectionCandidate>& open,
                             std::vector<DetectionCandidate>& deploys) {
  for (std::size_t j = 0; j < windows.size(); ++j) {
    const SensorWindow& w = windows[j];
    // Written as a negated comparison so that a NaN time or exit time also skips the window.
    if (!(w.t > exit_time + kOpeningSearchDelay)) continue;
    const Windows r3 = following(windows, j, 3);
    const Neighbourhood n{w.t - exit_time, max_of(r3, &SensorWindow::gyro_max),
                          mean_of(r3, &SensorWindow::gyro_avg), max_of(r3, &SensorWindow::orient_delta)};
    if (w.acc_max >= 24.0 && w.acc_avg > 10.0) open.push_back(opening_candidate(w, n));
    // A sustained average of 20 is enough by itself, while a brief spike must reach 45 and come
    // with rotation.
    if (w.acc_avg >= 20.0 || (w.acc_max >= 45.0 && n.gyro3s_peak >= 2.0)) {
      deploys.push_back(deploy_candidate(windows, w, n));
    }
  }
}

}  // namespace sorvane::analysis
