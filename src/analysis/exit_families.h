#pragma once
// The three exit candidate families, each tried at one window W[i] (i >= 1).
#include <cstddef>
#include <optional>
#include <vector>

#include "analysis/detection_result.h"
#include "analysis/window_math.h"

namespace sorvane::analysis {

struct ExitScanContext {
  Windows windows;
  double search_start = 0.0;
  std::vector<std::size_t> run_at_most_5;    // low_runs(windows, 5.0)
  std::vector<std::size_t> run_at_most_7_5;  // low_runs(windows, 7.5)
};

// Three or more windows at or below 5 m/s² right after one above it.
std::optional<DetectionCandidate> sustained_low_g_exit(const ExitScanContext& scan, std::size_t i);

// The level before W[i] (up to eight windows), shared by the transition and
// drogue-dip families.
struct PriorLevel {
  double acc_avg = 0.0;
  double gyro_avg = 0.0;
};
PriorLevel prior_level(Windows windows, std::size_t i);

// A drop in acceleration backed by gyroscope and orientation readings.
std::optional<DetectionCandidate> sensor_transition_exit(const ExitScanContext& scan, std::size_t i,
                                                         const PriorLevel& prior);

// A dip of at least 2 m/s² below a steady level of 9.3 m/s² or more (a
// tandem's drogue fall never reaches deep low G).
std::optional<DetectionCandidate> drogue_dip_exit(const ExitScanContext& scan, std::size_t i,
                                                  const PriorLevel& prior);

}  // namespace sorvane::analysis
