/*
 * Picks the divisor that turns raw accelerometer counts into m/s²: the stated SCAL if plausible,
 * else one derived from the first sample, else a fixed 417.
 */
#include <cmath>

#include "analysis/big_endian.h"
#include "analysis/gpmf_telemetry.h"
#include "common/real_format.h"
#include "common/log.h"

namespace sorvane::analysis {

namespace {
// The divisor of the common camera accelerometers (counts per m/s²).
constexpr double kFallbackAccelScale = 417.0;
constexpr double kMaxPlausibleScal = 1000.0;
constexpr double kStandardGravity = 9.81;
// A detected divisor outside this range is not trusted.
constexpr double kMinDetectedScale = 50.0;
constexpr double kMaxDetectedScale = 2000.0;
}  // namespace

double normalize_accel_scale(double scal, std::span<const std::uint8_t> payload) {
  auto log = sorvane::log::logger(sorvane::log::kAnalysis);
  // Zero cannot divide and 1 would leave the counts unscaled. NaN fails the first comparison and
  // also goes on to detection.
  if (scal <= kMaxPlausibleScal && scal != 0.0 && scal != 1.0) {
    log->info("ACCL: using SCAL={}", common::format_real(scal));
    return scal;
  }
  // One sample is three 16-bit axes, six bytes.
  if (payload.size() < 6) {
    log->warn("ACCL: using fallback scale=417 (no samples to auto-detect)");
    return kFallbackAccelScale;
  }
  const auto axis = [&](std::size_t i) {
    // The cast restores the sign: 0xFFFF is -1, not 65535.
    return static_cast<double>(static_cast<std::int16_t>(read_u16_at(payload, i * 2)));
  };
  // Takes the first sample as gravity alone, in any orientation: axes 0, 0, 4096 give 4096 / 9.81,
  // about 417.5.
  const double raw = std::sqrt(axis(0) * axis(0) + axis(1) * axis(1) + axis(2) * axis(2));
  const double candidate = raw / kStandardGravity;
  if (candidate > kMinDetectedScale && candidate < kMaxDetectedScale) {
    log->info("ACCL: auto-detected scale={} from first sample (raw_mag={})",
              common::format_real(candidate), common::format_real(raw));
    return candidate;
  }
  log->warn("ACCL: using fallback scale=417 (raw_mag={})", common::format_real(raw));
  return kFallbackAccelScale;
}

}  // namespace sorvane::analysis
