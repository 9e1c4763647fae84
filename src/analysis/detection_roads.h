#pragma once
// The second half of detection, on the windows the exit search used: the
// canopy opening when an exit was found, the no-exit fallback that anchors
// on the opening and looks for the exit backwards, and the freefall
// statistics both roads end with. Each fills its fields of `result` and adds
// its candidates to the diagnostics' lists.
#include <string_view>
#include <vector>

#include "analysis/detection_result.h"
#include "analysis/gpmf_telemetry.h"
#include "analysis/window_math.h"

namespace sorvane::analysis {

struct DetectionContext {
  std::string_view name;                  // the clip, for log lines
  Windows windows;
  const std::vector<VectorSample>& accel;  // cleaned, for refinements on raw samples
  double t0 = 0.0;                         // time of the first accelerometer sample
  double search_start = 0.0;
};

// Opening candidates, camera-flyer deployments and the opening fields, for
// a clip whose exit is `exit_time`.
void detect_opening_after_exit(const DetectionContext& context, double exit_time,
                               DetectionResult& result);

// The strongest opening-like event with a calm canopy after it anchors the
// opening; the exit is then a corroborated weak candidate or the best
// relative dip before it. Sets the exit fields only when one is found.
void detect_without_exit(const DetectionContext& context, DetectionResult& result);

// The freefall gyroscope average and accelerometer floor between exit and
// opening, and whether a drogue-like impulse was seen.
void fill_freefall_statistics(Windows windows, DetectionResult& result);

// The time a deployment at window time `d` is refined to on the raw
// accelerometer samples: the first sample of the following 1.5 s that
// reaches max(0.6 x peak, 24) m/s², or d + 0.5 when the peak stays below 24.
double refine_on_raw_samples(const std::vector<VectorSample>& accel, double t0, double d);

}  // namespace sorvane::analysis
