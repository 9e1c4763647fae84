/*
 * Picks one opening and one deployment from the scored candidate lists. Qualifying openings are
 * grouped by time, the group's highest score sets a bar, and the chosen opening then fixes where a
 * deployment is looked for. The helpers pass pointers into the caller's vectors, so neither vector
 * may be resized while a choice is being made. The opening list must be in ascending time, because
 * grouping stops at the first large gap.
 */
#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "analysis/candidate_labels.h"
#include "analysis/detail_text.h"
#include "analysis/opening_candidates.h"

namespace sorvane::analysis {

namespace {

constexpr double kMinClusterScore = 3.0;
// Openings sooner than this after the exit are bumps in freefall.
constexpr double kMinFreefallSeconds = 35.0;
constexpr double kClusterGap = 4.0;
// Within this of the peak score a cluster member counts as strong; the
// earliest strong one is the opening.
constexpr double kOpeningScoreMargin = 0.75;
constexpr double kDeployScoreMargin = 0.75;
constexpr double kDeployNearOpening = 2.0;

bool qualifies_for_cluster(const DetectionCandidate& c, double exit_time) {
  return c.score >= kMinClusterScore && c.time - exit_time >= kMinFreefallSeconds &&
         c.label == labels::kVisibleCustomerOpen;
}

std::vector<const DetectionCandidate*> opening_cluster(const std::vector<DetectionCandidate>& open,
                                                       double exit_time) {
  std::vector<const DetectionCandidate*> cluster;
  for (const auto& c : open) {
    if (!qualifies_for_cluster(c, exit_time)) continue;
    // The gap is measured from the previous member, not the first, so a chain can outlast 4 s: 50,
    // 53 and 56 form one cluster and 61 ends it. Later clusters are not looked at, even when they
    // score higher.
    if (!cluster.empty() && c.time - cluster.back()->time > kClusterGap) break;
    cluster.push_back(&c);
  }
  return cluster;
}

// The largest score; a later candidate wins a tie.
const DetectionCandidate* strongest(const std::vector<const DetectionCandidate*>& candidates) {
  const DetectionCandidate* best = nullptr;
  for (const auto* c : candidates) {
    if (!best || c->score >= best->score) best = c;
  }
  return best;
}

std::vector<const DetectionCandidate*> usable_deploys(const std::vector<DetectionCandidate>& deploys,
                                                      double from, double to) {
  std::vector<const DetectionCandidate*> kept;
  for (const auto& c : deploys) {
    if (c.label == labels::kCameraDeploy && c.time >= from && c.time <= to) kept.push_back(&c);
  }
  return kept;
}

// The best score comes from the wide range, but a deployment within 2 s of the opening is
// preferred if it comes within 0.75 of that score. With an opening at 60 s and a 4.0 at 70 s, a
// 3.4 at 61 s wins, while a 3.2 there loses to the later one.
std::optional<DetectionCandidate> deployment_near(const std::vector<DetectionCandidate>& deploys,
                                                  double opening) {
  const auto near = usable_deploys(deploys, opening - 2.0, opening + 20.0);
  if (near.empty()) return std::nullopt;
  // The list is not empty here, so strongest cannot return null.
  const double best = strongest(near)->score;
  const DetectionCandidate* chosen = nullptr;
  for (const auto* c : near) {
    if (std::abs(c->time - opening) > kDeployNearOpening || !(c->score >= best - kDeployScoreMargin)) continue;
    if (!chosen || c->score >= chosen->score) chosen = c;
  }
  return chosen ? *chosen : *strongest(near);
}

}  // namespace

OpeningChoice choose_opening(std::vector<DetectionCandidate>& open,
                             const std::vector<DetectionCandidate>& deploys, double exit_time) {
  OpeningChoice choice;
  const auto cluster = opening_cluster(open, exit_time);
  if (cluster.empty()) {
    // Infinite bounds switch the time filter off, leaving the label as the only test.
    const double inf = std::numeric_limits<double>::infinity();
    if (const auto* best = strongest(usable_deploys(deploys, -inf, inf))) choice.deployment = *best;
    return choice;
  }

  double peak_score = 0.0;
  const DetectionCandidate* peak = cluster.front();
  for (const auto* c : cluster) {
    // Members score at least kMinClusterScore, so the first one replaces the zero start. On a tie
    // the reported peak time is the later one.
    if (c->score >= peak_score) {
      peak_score = c->score;
      peak = c;
    }
  }
  const DetectionCandidate* opening = cluster.front();
  for (const auto* c : cluster) {
    // With scores 3.5, 4.1 and 4.2 the bar is 3.45, so the first member wins although it is not
    // the peak. The peak itself meets the bar, so the loop finds a member.
    if (c->score >= peak_score - kOpeningScoreMargin) {
      opening = c;
      break;
    }
  }
  DetectionCandidate chosen = *opening;
  chosen.details = fmt::format(
      "{} | state=open_cluster_select, cluster={}-{}s, cluster_size={}, peak_time={}s, "
      "peak_score={}, selection=earliest_candidate_within_{}_of_peak",
      chosen.details, common::format_real(cluster.front()->time), common::format_real(cluster.back()->time),
      cluster.size(), common::format_real(peak->time), fixed2(peak_score), fixed2(kOpeningScoreMargin));
  // The cluster holds pointers to const, so the entry to update is found again by time and label;
  // only the first match is changed.
  for (auto& c : open) {
    if (c.time == chosen.time && c.label == chosen.label) {
      c.details = chosen.details;
      break;
    }
  }
  choice.deployment = deployment_near(deploys, chosen.time);
  choice.opening = std::move(chosen);
  return choice;
}

}  // namespace sorvane::analysis
