// Canopy opening on noise-free window tables: opening and deployment
// candidates, the opening cluster, the deployment-only and no-exit roads,
// the refinement on raw samples and the freefall statistics.
#include <gtest/gtest.h>

#include "analysis/detection_roads.h"
#include "analysis/opening_candidates.h"
#include "window_tables.h"

namespace sorvane::analysis {
namespace {

using testing::level_windows;
using testing::set_windows;

DetectionCandidate open_candidate(double time, double score, const char* label = "visible_customer_open") {
  return {label, "d" + std::to_string(static_cast<int>(time)), time, score};
}

// Accelerometer samples every 0.01 s over [0, seconds) reading 9.8 m/s²,
// except single readings of `peak` at the given times.
std::vector<VectorSample> raw_accel(double seconds, std::vector<std::pair<double, double>> peaks = {}) {
  std::vector<VectorSample> s;
  for (int i = 0; i < seconds * 100; ++i) s.push_back({{0, 0, 9.8}, i / 100.0});
  for (const auto& [time, value] : peaks) s[static_cast<std::size_t>(time * 100 + 0.5)].values = {0, 0, value};
  return s;
}

TEST(OpeningCandidates, GapToTheExitWeighsTheScore) {
  auto w = level_windows(70, 9.8);
  set_windows(w, 30, 1, 15, 9, 30, 2, 3);
  set_windows(w, 50, 1, 15, 9, 30, 2, 3);
  std::vector<DetectionCandidate> open, deploys;
  scan_opening_candidates(w, 0.0, open, deploys);
  ASSERT_EQ(open.size(), 2u);
  EXPECT_NE(open[0].details.find("freefall_gap_prior=0.00, early_false_bump_penalty=0.25, "), std::string::npos);
  EXPECT_NE(open[1].details.find("freefall_gap_prior=1.00, early_false_bump_penalty=0.00, "), std::string::npos);
  // impulse (6/18 + 5/8) + gyro (peak 3/3 + mean of 2, 0, 0 over 1.2) + prior - penalty.
  EXPECT_NEAR(open[0].score, 6.0 / 18 + 5.0 / 8 + 1 + 2.0 / 3 / 1.2 - 0.25, 1e-9);
  EXPECT_NEAR(open[1].score, 6.0 / 18 + 5.0 / 8 + 1 + 2.0 / 3 / 1.2 + 1, 1e-9);
  EXPECT_EQ(open[1].label, "visible_customer_open");
  EXPECT_TRUE(deploys.empty());

  // A candidate sooner than 35 s after the exit never joins the cluster.
  std::vector<DetectionCandidate> early = {open_candidate(34.9, 8.0)};
  EXPECT_FALSE(choose_opening(early, {}, 0.0).opening);
}

TEST(OpeningCluster, EarliestStrongMemberOfTheFirstCluster) {
  std::vector<DetectionCandidate> open = {
      open_candidate(50, 9.0, "visible_impulse_rejected"), open_candidate(60, 3.5), open_candidate(63, 4.0),
      open_candidate(64, 2.9), open_candidate(66, 3.2), open_candidate(75, 6.0)};
  const auto choice = choose_opening(open, {}, 0.0);
  ASSERT_TRUE(choice.opening);
  EXPECT_EQ(choice.opening->time, 60.0);  // 3.5 >= 4.0 - 0.75; the rejected 9.0 never counts
  const std::string details =
      "d60 | state=open_cluster_select, cluster=60-66s, cluster_size=3, peak_time=63s, peak_score=4.00, "
      "selection=earliest_candidate_within_0.75_of_peak";
  EXPECT_EQ(choice.opening->details, details);
  EXPECT_EQ(open[1].details, details);
  EXPECT_EQ(open[5].details, "d75");
  EXPECT_FALSE(choice.deployment);
}

TEST(OpeningCluster, DeploymentNearTheOpening) {
  std::vector<DetectionCandidate> open = {open_candidate(60, 4.0)};
  const std::vector<DetectionCandidate> deploys = {
      {"camera_deploy", "", 57, 5.0},  {"camera_deploy", "", 61, 3.0}, {"camera_deploy", "", 62, 3.4},
      {"camera_deploy", "", 70, 3.9},  {"camera_deploy_rejected_freefall_after", "", 60, -1}};
  // Near: 61, 62, 70 (57 is more than 2 s before). Within 2 s and 0.75 of
  // the best (3.9): 62 only.
  EXPECT_EQ(choose_opening(open, deploys, 0.0).deployment->time, 62.0);
  const std::vector<DetectionCandidate> far = {{"camera_deploy", "", 65, 2.0}, {"camera_deploy", "", 70, 2.0}};
  EXPECT_EQ(choose_opening(open, far, 0.0).deployment->time, 70.0);  // a later one wins the tie
}

TEST(CameraDeploy, FreefallGoingOnAfterTheImpulseIsRejected) {
  auto w = level_windows(80, 9.8);
  set_windows(w, 50, 1, 25, 10, 40, 1, 1);
  set_windows(w, 54, 5, 3.0, 1.0, 5.0);
  std::vector<DetectionCandidate> open, deploys;
  scan_opening_candidates(w, 0.0, open, deploys);
  ASSERT_EQ(deploys.size(), 1u);
  EXPECT_EQ(deploys[0].label, "camera_deploy_rejected_freefall_after");
  EXPECT_EQ(deploys[0].score, -1.0);
  EXPECT_EQ(deploys[0].details,
            "state=camera_deploy_fallback, gap=50.0s, acc avg/max=25.0/40.0, gyro3s peak=1.00, post3-8s avg=3.0");
  EXPECT_FALSE(choose_opening(open, deploys, 0.0).deployment);
}

TEST(RawRefinement, FirstStrongReadingOrHalfASecond) {
  EXPECT_DOUBLE_EQ(refine_on_raw_samples(raw_accel(60, {{54.3, 30}}), 0.0, 54.0), 54.3);
  // The threshold is 0.6 of the peak when that is above 24.
  EXPECT_DOUBLE_EQ(refine_on_raw_samples(raw_accel(60, {{54.2, 30}, {54.4, 50}}), 0.0, 54.0), 54.2);
  EXPECT_DOUBLE_EQ(refine_on_raw_samples(raw_accel(60, {{54.2, 29.9}, {54.4, 50}}), 0.0, 54.0), 54.4);
  EXPECT_DOUBLE_EQ(refine_on_raw_samples(raw_accel(60, {{54.3, 23.9}}), 0.0, 54.0), 54.5);
  // Beyond 1.5 s the peak is not looked at.
  EXPECT_DOUBLE_EQ(refine_on_raw_samples(raw_accel(60, {{55.5, 30}}), 0.0, 54.0), 54.5);
  // Sample times are taken from t0.
  auto shifted = raw_accel(60, {{54.3, 30}});
  for (auto& s : shifted) s.time += 100.0;
  EXPECT_NEAR(refine_on_raw_samples(shifted, 100.0, 54.0), 54.3, 1e-9);
}

TEST(OpeningAfterExit, DeploymentOnlyPlacesTheCustomerOpeningBeforeIt) {
  auto w = level_windows(80, 9.8);
  set_windows(w, 54, 1, 25, 9, 40);  // no turning: the opening candidate is rejected
  const auto accel = raw_accel(80, {{54.5, 30}});
  DetectionResult r;
  detect_opening_after_exit({"clip", w, accel, 0.0, 8.0}, 40.0, r);
  ASSERT_EQ(r.diagnostics.open_candidates.size(), 1u);
  EXPECT_EQ(r.diagnostics.open_candidates[0].label, "visible_impulse_rejected");
  EXPECT_EQ(r.camera_opening_time, 55.0);
  EXPECT_EQ(r.deploy_time, 50.0);          // max(55 - 7.8, 40 + 10)
  EXPECT_EQ(r.suggested_trim_out, 52.5);   // max(55 - 2.5, 50 + 1)
  // (5/35 + 0.7 + 0) / 5 is below the floor.
  EXPECT_EQ(r.deploy_confidence, 0.5);
}

TEST(OpeningAfterExit, NothingAfterTheExit) {
  const auto w = level_windows(80, 9.8);
  const auto accel = raw_accel(80);
  DetectionResult r;
  detect_opening_after_exit({"clip", w, accel, 0.0, 8.0}, 40.0, r);
  EXPECT_FALSE(r.deploy_time || r.camera_opening_time || r.suggested_trim_out);
  EXPECT_EQ(r.deploy_confidence, 0.0);
}

// Aircraft, then freefall from 100 s with low single readings, an
// opening-like window at 120 s and a calm canopy to 160 s.
std::vector<SensorWindow> anchored_table() {
  auto w = level_windows(160, 9.8);
  set_windows(w, 100, 20, 9.5, 2.0, 15.0);
  set_windows(w, 120, 1, 25, 9, 30);
  return w;
}

TEST(NoExitFallback, AnchoredOpeningCorroboratesAWeakCandidate) {
  const auto w = anchored_table();
  const auto accel = raw_accel(160);
  DetectionResult r;
  r.diagnostics.exit_candidates = {{"exit_drogue_dip", "", 30, 3.5},  // more than 90 s before
                                   {"exit_drogue_dip", "", 80, 2.8},
                                   {"exit_marginal_transition", "", 90, 3.4}};
  detect_without_exit({"clip", w, accel, 0.0, 16.0}, r);
  EXPECT_EQ(r.deploy_time, 121.0);
  EXPECT_EQ(r.camera_opening_time, 121.0);
  EXPECT_EQ(r.suggested_trim_out, 124.0);
  EXPECT_EQ(r.deploy_confidence, 0.55);
  ASSERT_EQ(r.diagnostics.open_candidates.size(), 1u);
  EXPECT_EQ(r.diagnostics.open_candidates[0].label, "opening_canopy_confirmed");
  EXPECT_EQ(r.diagnostics.open_candidates[0].time, 120.5);
  // 2.8 >= 3.4 - 0.75 and earlier.
  EXPECT_EQ(r.exit_time, 80.0);
  EXPECT_EQ(r.exit_confidence, 0.45);
}

TEST(NoExitFallback, OpeningLikeEventsNeedCalmAfterAndLowBefore) {
  auto w = anchored_table();
  set_windows(w, 126, 14, 16.0, 3.0, 30.0);  // still thrashing after: not a canopy
  const auto accel = raw_accel(160);
  DetectionResult r;
  detect_without_exit({"clip", w, accel, 0.0, 16.0}, r);
  EXPECT_FALSE(r.deploy_time || r.exit_time);
  EXPECT_EQ(r.deploy_confidence, 0.0);
  EXPECT_TRUE(r.diagnostics.open_candidates.empty());

  auto no_freefall = anchored_table();
  set_windows(no_freefall, 100, 20, 9.8, 9.0, 10.0);
  DetectionResult quiet;
  detect_without_exit({"clip", no_freefall, accel, 0.0, 16.0}, quiet);
  EXPECT_FALSE(quiet.deploy_time);
}

TEST(NoExitFallback, BestRelativeDipWalksBackWhileReadingsAreLow) {
  auto w = anchored_table();
  set_windows(w, 100, 20, 9.8, 2.0, 15.0);
  set_windows(w, 60, 12, 7.0, 5.0, 9.0);  // a dip at 60 s...
  w[59].acc_min = 3.0;                     // ...with low single readings in the second before
  w[58].acc_min = 3.4;
  const auto accel = raw_accel(160);
  DetectionResult r;
  detect_without_exit({"clip", w, accel, 0.0, 16.0}, r);
  ASSERT_TRUE(r.exit_time);
  EXPECT_EQ(*r.exit_time, 58.0);
  EXPECT_EQ(r.exit_confidence, 0.5);
  const auto& dip = r.diagnostics.exit_candidates.back();
  EXPECT_EQ(dip.label, "exit_anchored_backward");
  EXPECT_EQ(dip.details, "state=no_exit_fallback, best relative dip before anchored opening at 120.5s");
  // (9.8 - 7.0) + 8 below + (9 - 7) x 0.5.
  EXPECT_NEAR(dip.score, 2.8 + 8 + 1, 1e-9);
}

TEST(FreefallStatistics, NeedEnoughFreefallBetweenExitAndOpening) {
  auto w = level_windows(100, 9.6, 0.7);
  w[48].acc_avg = 7.0;
  struct Case {
    double opening;
    bool statistics;
  };
  // Exit at 40 s: an opening 11 s later is too soon; at 58 s seven windows
  // lie strictly between 45 and 53; at 59 s there are eight.
  for (const auto& c : {Case{51, false}, Case{58, false}, Case{59, true}}) {
    SCOPED_TRACE(c.opening);
    DetectionResult r;
    r.exit_time = 40.0;
    r.camera_opening_time = c.opening;
    r.deploy_time = 10.0;  // the camera's own opening is the reference
    fill_freefall_statistics(w, r);
    EXPECT_EQ(r.freefall_gyro_avg.has_value(), c.statistics);
    if (c.statistics) {
      EXPECT_DOUBLE_EQ(*r.freefall_gyro_avg, 0.7);
      EXPECT_EQ(*r.freefall_accel_floor, 7.0);
    }
  }
}

TEST(FreefallStatistics, DrogueImpulseOnlyBetweenExitAndOpeningWhenBothAreKnown) {
  auto w = level_windows(100, 9.6);
  set_windows(w, 80, 1, 33, 20, 40, 5, 9);  // after the opening
  DetectionResult both;
  both.exit_time = 40.0;
  both.deploy_time = 70.0;
  fill_freefall_statistics(w, both);
  EXPECT_FALSE(both.freefall_drogue_impulse);
  DetectionResult no_opening;
  no_opening.exit_time = 40.0;
  fill_freefall_statistics(w, no_opening);
  EXPECT_TRUE(no_opening.freefall_drogue_impulse);
  DetectionResult no_exit;
  no_exit.deploy_time = 70.0;
  fill_freefall_statistics(w, no_exit);
  EXPECT_TRUE(no_exit.freefall_drogue_impulse);
}

}  // namespace
}  // namespace sorvane::analysis
