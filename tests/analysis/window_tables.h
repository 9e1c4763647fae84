#pragma once
// Noise-free window tables: every window one second long at t = i, with
// its accelerometer average, minimum and maximum equal unless set apart.
#include <cstddef>
#include <vector>

#include "analysis/sensor_windows.h"

namespace sorvane::analysis::testing {

inline std::vector<SensorWindow> level_windows(std::size_t count, double acc, double gyro = 0.0) {
  std::vector<SensorWindow> w(count);
  for (std::size_t i = 0; i < count; ++i) {
    w[i].t = static_cast<double>(i);
    w[i].acc_avg = w[i].acc_min = w[i].acc_max = acc;
    w[i].gyro_avg = w[i].gyro_max = gyro;
  }
  return w;
}

// Sets windows first .. first + count - 1 to a steady reading.
inline void set_windows(std::vector<SensorWindow>& w, std::size_t first, std::size_t count, double avg,
                        double min, double max, double gyro_avg = 0.0, double gyro_max = 0.0,
                        double orient = 0.0) {
  for (std::size_t i = first; i < first + count && i < w.size(); ++i) {
    w[i].acc_avg = avg;
    w[i].acc_min = min;
    w[i].acc_max = max;
    w[i].gyro_avg = gyro_avg;
    w[i].gyro_max = gyro_max;
    w[i].orient_delta = orient;
  }
}

}  // namespace sorvane::analysis::testing
