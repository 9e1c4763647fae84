// Jump detection must stay linear in the length of the telemetry: the time
// per hour of telemetry for a 6-hour stream against a 1-hour one, on the
// same kind of recording (one jump, then the camera left running).
// Prints `name: ours=... peer=... ratio=...`: ours is the 6-hour stream,
// peer the 1-hour one, so a ratio near 1 means linear.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <vector>

#include "analysis/gpmf_telemetry.h"
#include "analysis/jump_detection.h"
#include "common/log.h"
#include "fixtures/motion_profile.h"
#include "fixtures/telemetry_synth.h"

namespace {

using Clock = std::chrono::steady_clock;

double best_ms(int runs, const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  return best;
}

// The parsed telemetry of one jump followed by the camera running on the
// ground until `hours` have passed. Sensor rates are lowered (50 Hz) to keep
// six hours in memory twice over; the per-sample work is the same.
sorvane::analysis::GpmfTelemetry recording(double hours) {
  const auto jump = sorvane::fixtures::skydive_profile();
  sorvane::fixtures::MotionProfile profile = jump.profile;
  profile.hold(hours * 3600.0 - profile.duration(), {9.81, 0.3, 0.1, 0.0});
  sorvane::fixtures::TelemetryOptions options;
  options.accel_hz = 50;
  options.gyro_hz = 50;
  options.orientation_hz = 10;
  std::vector<std::uint8_t> bytes;
  for (const auto& payload : sorvane::fixtures::gpmf_payloads(profile, options)) {
    bytes.insert(bytes.end(), payload.begin(), payload.end());
  }
  return sorvane::analysis::parse_gpmf_telemetry(bytes, std::ceil(profile.duration()));
}

double ms_per_hour(double hours) {
  const auto telemetry = recording(hours);
  std::size_t windows_with_exit = 0;
  const double ms = best_ms(5, [&] {
    const auto result = sorvane::analysis::detect_from_telemetry(telemetry, "bench.mp4");
    windows_with_exit += result.exit_time.has_value();
  });
  if (windows_with_exit == 0) throw std::runtime_error("no exit found in the benchmark recording");
  return ms / hours;
}

}  // namespace

int main() {
  sorvane::log::logger(sorvane::log::kAnalysis)->set_level(spdlog::level::off);
  try {
    const double one_hour = ms_per_hour(1.0);
    const double six_hours = ms_per_hour(6.0);
    std::printf("jump_detection_linearity: ours=%.1fms/h(6h) peer=%.1fms/h(1h) ratio=%.2f\n", six_hours,
                one_hour, one_hour / six_hours);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "jump_detection_bench: %s\n", e.what());
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}
