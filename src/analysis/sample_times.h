#pragma once
// The times of a track's samples, from its media header's timescale and its
// time-to-sample table (`stts`). Telemetry blocks are timed by these, so a
// recording cut short keeps each block at the moment it was written.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sorvane::analysis {

// When one sample plays, in seconds from the track's start.
struct SampleTime {
  double start = 0.0;
  double duration = 0.0;
  bool operator==(const SampleTime&) const = default;
};

// Where one sample's bytes begin in a track's bytes laid back to back, and
// its time.
struct TimedBlock {
  std::size_t byte_offset = 0;
  SampleTime time;
  bool operator==(const TimedBlock&) const = default;
};

// The timescale of an `mdhd` payload (version 0 or 1); nothing when the
// payload is short, the version unknown or the timescale 0.
std::optional<std::uint32_t> mdhd_timescale(std::span<const std::uint8_t> mdhd);

// The times of the first `sample_count` samples from an `stts` payload.
// Nothing when the table is short of entries, covers fewer samples, or gives
// the samples no time at all: then the table cannot time them.
std::optional<std::vector<SampleTime>> sample_times(std::span<const std::uint8_t> stts, std::uint32_t timescale,
                                                    std::size_t sample_count);

}  // namespace sorvane::analysis
