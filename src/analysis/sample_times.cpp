/*
 * Reads a track's timescale and expands its run-length time table into a start and duration per
 * sample, both obtained by dividing ticks by that timescale. The answer is complete or absent, so
 * a caller does not get a partly timed list.
 */
#include "analysis/sample_times.h"

#include "analysis/big_endian.h"

namespace sorvane::analysis {

std::optional<std::uint32_t> mdhd_timescale(std::span<const std::uint8_t> mdhd) {
  if (mdhd.empty()) return std::nullopt;
  // Behind version and flags: two times of 4 bytes (version 0) or 8 (version 1).
  std::size_t at = 0;
  // Four bytes of version and flags plus two times give 4 + 2 * 4 = 12 for version 0 and 4 + 2 * 8
  // = 20 for version 1.
  if (mdhd[0] == 0) {
    at = 12;
  } else if (mdhd[0] == 1) {
    at = 20;
  } else {
    return std::nullopt;
  }
  if (mdhd.size() < at + 4) return std::nullopt;
  const std::uint32_t timescale = read_u32_at(mdhd, at);
  if (timescale == 0) return std::nullopt;
  return timescale;
}

std::optional<std::vector<SampleTime>> sample_times(std::span<const std::uint8_t> stts, std::uint32_t timescale,
                                                    std::size_t sample_count) {
  if (timescale == 0 || stts.size() < 8) return std::nullopt;
  const std::uint32_t entries = read_u32_at(stts, 4);
  std::vector<SampleTime> times;
  times.reserve(sample_count);
  // Time is summed in whole ticks and divided per sample, so rounding does not build up. With a
  // timescale of 1000, a row of count 3 and delta 500 gives starts of 0, 0.5 and 1.0.
  std::uint64_t ticks = 0;
  const double scale = static_cast<double>(timescale);
  for (std::uint32_t e = 0; e < entries && times.size() < sample_count; ++e) {
    const std::size_t at = 8 + static_cast<std::size_t>(e) * 8;
    if (stts.size() < at + 8) return std::nullopt;  // the count promised more rows than the box holds
    const std::uint32_t count = read_u32_at(stts, at);
    const std::uint32_t delta = read_u32_at(stts, at + 4);
    // Stopping at sample_count keeps a huge row count from growing the list beyond the request.
    for (std::uint32_t i = 0; i < count && times.size() < sample_count; ++i) {
      times.push_back({static_cast<double>(ticks) / scale, static_cast<double>(delta) / scale});
      ticks += delta;
    }
  }
  // A sample_count of 0 also ends here, since no ticks were added.
  if (times.size() < sample_count || ticks == 0) return std::nullopt;
  return times;
}

}  // namespace sorvane::analysis
