#include "analysis/detection_roads.h"

namespace sorvane::analysis {

namespace {
bool drogue_like_impulse(const SensorWindow& w) { return w.acc_avg >= 32.0 && w.gyro_max >= 8.0; }
}  // namespace

void fill_freefall_statistics(Windows windows, DetectionResult& result) {
  const auto ref = result.camera_opening_time ? result.camera_opening_time : result.deploy_time;
  const auto exit = result.exit_time;
  if (exit && ref && *ref - *exit > 12.0) {
    // Leave out the first seconds after the exit and the last before the
    // opening: neither is stable freefall.
    const Windows ff = windows_between(windows, *exit + 5.0, Edge::kOpen, *ref - 5.0, Edge::kOpen);
    if (ff.size() >= 8) {
      result.freefall_gyro_avg = mean_of(ff, &SensorWindow::gyro_avg);
      result.freefall_accel_floor = min_of(ff, &SensorWindow::acc_avg);
    }
  }
  const Windows searched =
      exit && ref ? windows_between(windows, *exit, Edge::kClosed, *ref, Edge::kClosed) : windows;
  result.freefall_drogue_impulse = any_where(searched, drogue_like_impulse);
}

}  // namespace sorvane::analysis
