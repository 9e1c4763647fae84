// Exit candidates on noise-free window tables: each family's trigger,
// score and label, the search start, and the choice of the exit.
#include <gtest/gtest.h>

#include "analysis/exit_detection.h"
#include "window_tables.h"

namespace sorvane::analysis {
namespace {

using testing::level_windows;
using testing::set_windows;

TEST(ExitSearchStart, IsATenthOfTheSpanWithinItsBounds) {
  EXPECT_EQ(exit_search_start(25), 2.5);
  EXPECT_EQ(exit_search_start(3), 0.5);
  EXPECT_EQ(exit_search_start(0), 0.5);
  EXPECT_EQ(exit_search_start(29.9), 2.99);
  EXPECT_EQ(exit_search_start(30), 5.0);
  EXPECT_EQ(exit_search_start(120), 12.0);
  EXPECT_EQ(exit_search_start(300), 30.0);
}

TEST(SustainedLowGExit, ThreeLowWindowsAfterAHighOne) {
  auto w = level_windows(60, 9.5);
  set_windows(w, 30, 1, 4.9, 4.9, 4.9);
  set_windows(w, 31, 1, 4.0, 4.0, 4.0);
  set_windows(w, 32, 1, 5.0, 5.0, 5.0);
  const auto c = scan_exit_candidates(w, 30);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].label, "exit_sustained_low_g");
  EXPECT_EQ(c[0].time, 31.0);  // the second low window
  // m = 4.0: accl_low_g (5 - 4) / 5 = 0.2 is raised to 0.5; 0.5 x 1.4 + 3.2.
  EXPECT_DOUBLE_EQ(c[0].score, 3.9);
  EXPECT_EQ(c[0].details,
            "state=strict_low_g, scores accl_low_g=0.50, total=3.90; three sustained low-G windows: "
            "4.9/4.0/5.0 m/s²");
}

TEST(SustainedLowGExit, TwoLowWindowsLeaveItToTheOtherFamilies) {
  auto w = level_windows(60, 9.5);
  set_windows(w, 30, 2, 4.0, 4.0, 4.0);
  // The multi-sensor test needs a single reading at or below 3; the
  // drogue dip needs more than two windows below its threshold.
  EXPECT_TRUE(scan_exit_candidates(w, 30).empty());
  set_windows(w, 30, 2, 4.0, 1.0, 6.0, 1.0, 2.0);
  const auto c = scan_exit_candidates(w, 30);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].label, "exit_sensor_transition");
}

// Six windows of `valley` m/s² with single readings down to 2 and a
// turning camera, after a steady 9.8 m/s².
std::vector<SensorWindow> transition_table(double valley) {
  auto w = level_windows(60, 9.8);
  set_windows(w, 40, 6, valley, 2.0, valley, 1.0, 2.0);
  return w;
}

TEST(SensorTransitionExit, LabelFollowsTheValleyAndScoresEachPart) {
  struct Case {
    double valley;
    const char* label;
    double score;
  };
  // calm_prior 0.6 + sustained (6/4 -> 1.2, plus low7/4 -> 0.9 or 0) + accl_low_g
  // ((7.5 - valley) / 3.5) + min_sample 1/3 + gyro_motion (2/3.5 + 0.7) + baseline 0.7.
  for (const auto& c : {Case{7.0, "exit_sensor_transition", 0.6 + 2.1 + 0.5 / 3.5 + 1.0 / 3 + 2.0 / 3.5 + 0.7 + 0.7},
                        Case{7.2, "exit_marginal_transition", 0.6 + 1.2 + 0.3 / 3.5 + 1.0 / 3 + 2.0 / 3.5 + 0.7 + 0.7}}) {
    SCOPED_TRACE(c.valley);
    const auto cands = scan_exit_candidates(transition_table(c.valley), 30);
    ASSERT_FALSE(cands.empty());
    for (const auto& x : cands) {
      EXPECT_EQ(x.label, c.label);
      EXPECT_EQ(x.time, 40.0);  // earlier windows see the valley within their six
    }
    EXPECT_NEAR(cands.back().score, c.score, 1e-9);
  }
  // Below 7.0 two windows ahead suffice (36 s on); at 7.2 the run from 40 s must hold.
  EXPECT_EQ(scan_exit_candidates(transition_table(7.0), 30).size(), 5u);
  EXPECT_EQ(scan_exit_candidates(transition_table(7.2), 30).size(), 1u);
  EXPECT_EQ(scan_exit_candidates(transition_table(7.0), 30).back().details,
            "state=multi_sensor_exit, scores accl_low_g=0.14, sustained=2.10, min_sample=0.33, "
            "gyro_motion=1.27, orientation_delta=0.00, baseline=0.70, total=5.15; transition=40.0s "
            "scoring_start=40.0s relaxed_run=6 low<=7/7.5=6/6, acc valley avg/min=7.0/2.0, "
            "prior_avg=9.8, gyro avg/peak=1.00/2.00, orientΔ=0.00");
}

TEST(SensorTransitionExit, ACalmCameraNeedsAnOrientationChange) {
  auto w = level_windows(60, 9.8);
  set_windows(w, 40, 6, 6.0, 2.0, 6.0, 0.5, 1.0);  // gyro peak < 1.8 and mean < 0.9
  EXPECT_TRUE(scan_exit_candidates(w, 30).empty());
  w[41].orient_delta = 0.45;
  const auto c = scan_exit_candidates(w, 30);
  ASSERT_FALSE(c.empty());
  EXPECT_EQ(c.back().label, "exit_sensor_transition");
  EXPECT_NE(c.back().details.find("orientΔ=0.45"), std::string::npos);
}

// A steady 10 m/s² with gyro 0.8, and `below` windows at `dip` from 40 s.
std::vector<SensorWindow> drogue_table(std::size_t below, double dip) {
  auto w = level_windows(80, 10.0, 0.8);
  set_windows(w, 40, below, dip, dip, dip, 0.8, 0.8);
  return w;
}

TEST(DrogueDipExit, FiveWindowsBelowAreScoredUncapped) {
  const auto c = scan_exit_candidates(drogue_table(5, 7.5), 30);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].label, "exit_drogue_dip");
  EXPECT_EQ(c[0].time, 40.0);
  // thresh 8.0; dip_avg (5 x 7.5 + 3 x 10) / 8; (10 - dip_avg) / 3 + 2.2 + 0.5 + 1.5 x 0.25.
  EXPECT_NEAR(c[0].score, (10.0 - 8.4375) / 3 + 2.2 + 0.5 + 0.375, 1e-9);
  EXPECT_EQ(c[0].details,
            "state=drogue_dip, arm=A below=5/8 min_q=0 subg3=false impulse_after=false dip_avg=8.4 "
            "dip_min=7.5 prior_avg=10.0 prior_gyro=0.80 thresh=8.0 gyro=0.80, total=3.60");
}

TEST(DrogueDipExit, FourWindowsBelowNeedSupportAndAreCapped) {
  EXPECT_TRUE(scan_exit_candidates(drogue_table(4, 7.5), 30).empty());
  // A drogue-like impulse 10 s later: arm B, capped at 3.4.
  auto w = drogue_table(4, 6.0);
  set_windows(w, 50, 1, 16.0, 16.0, 16.0, 2.0, 9.0);
  const auto c = scan_exit_candidates(w, 30);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].details.rfind("state=drogue_dip, arm=B below=4/8 min_q=0 subg3=false impulse_after=true", 0), 0u);
  EXPECT_EQ(c[0].score, 3.4);  // raw 2/3 + 2.2 + 0.4 + 0.6
}

TEST(DrogueDipExit, MayFireBeforeTheSearchStartButAfterTheSkipBound) {
  // Span 300 s: search start 30 s, skip bound 15 s.
  auto dip = level_windows(80, 10.0, 0.8);
  set_windows(dip, 20, 5, 7.5, 7.5, 7.5, 0.8, 0.8);
  const auto c = scan_exit_candidates(dip, exit_search_start(300));
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].label, "exit_drogue_dip");
  EXPECT_EQ(c[0].time, 20.0);

  auto low_g = level_windows(80, 9.5);
  set_windows(low_g, 20, 3, 2.0, 2.0, 2.0);
  EXPECT_TRUE(scan_exit_candidates(low_g, exit_search_start(300)).empty());
  set_windows(low_g, 10, 3, 2.0, 2.0, 2.0);  // before the skip bound: not even a drogue dip
  EXPECT_TRUE(scan_exit_candidates(low_g, 30).empty());
}

DetectionCandidate candidate(const char* label, double time, double score) {
  return {label, "", time, score};
}

TEST(ExitChoice, StrongLabelsByFamilyAndScore) {
  struct Case {
    const char* label;
    double score;
    bool strong;
  };
  for (const auto& c : {Case{"exit_sustained_low_g", 0.1, true}, Case{"exit_sensor_transition", 3.0, true},
                        Case{"exit_sensor_transition", 2.99, false}, Case{"exit_drogue_dip", 3.0, true},
                        Case{"exit_drogue_dip", 2.9, false}, Case{"exit_marginal_transition", 3.6, true},
                        Case{"exit_marginal_transition", 3.5, false}, Case{"exit_anchored_backward", 9, false},
                        Case{"Exit_sustained_low_g", 9, false}}) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(is_strong_exit_label(candidate(c.label, 1, c.score)), c.strong);
  }
}

TEST(ExitChoice, EarliestWithinMarginOfTheBest) {
  struct Case {
    std::vector<DetectionCandidate> candidates;
    std::optional<double> time;
    double score;
  };
  const std::vector<Case> cases = {
      {{candidate("exit_sensor_transition", 40, 4.2), candidate("exit_sensor_transition", 50, 4.6)}, 40, 4.2},
      {{candidate("exit_sensor_transition", 40, 3.0), candidate("exit_sensor_transition", 50, 4.6)}, 50, 4.6},
      {{candidate("exit_drogue_dip", 40, 4.0), candidate("exit_sensor_transition", 40, 4.3)}, 40, 4.3},
      {{candidate("exit_marginal_transition", 30, 3.5), candidate("exit_sensor_transition", 45, 3.2)}, 45, 3.2},
      {{candidate("exit_drogue_dip", 30, 2.0), candidate("exit_anchored_backward", 20, 9)}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    const auto chosen = choose_exit(c.candidates);
    ASSERT_EQ(chosen.has_value(), c.time.has_value());
    if (!chosen) continue;
    EXPECT_EQ(chosen->time, *c.time);
    EXPECT_EQ(chosen->score, c.score);
  }
}

}  // namespace
}  // namespace sorvane::analysis
