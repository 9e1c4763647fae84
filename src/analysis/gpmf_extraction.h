#pragma once
// Finds the clip's GPMF telemetry track and reads its sample bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/sample_tables.h"
#include "analysis/sample_times.h"

namespace sorvane::analysis {

// The most telemetry bytes one clip may yield (a six-hour recording holds
// well under this); a track above it, or above the file's own length, is
// refused rather than read.
inline constexpr std::uint64_t kMaxGpmfBytes = 256ULL * 1024 * 1024;

// A metadata track found in `moov`.
struct GpmfTrackInfo {
  std::vector<SampleRef> samples;  // in sample-table order
  std::uint32_t track_id = 0;      // from `tkhd`; only for log lines
  // One per sample, from the track's own tables; empty when they give none.
  std::vector<SampleTime> times;
};

// The telemetry of a clip: the bytes of its samples back to back, and each
// sample's place and time (empty when the track's tables give no times).
struct GpmfTrackBytes {
  std::vector<std::uint8_t> bytes;
  std::vector<TimedBlock> blocks;
};

// The `gpmd`/`meta` track of one `trak` payload with its samples, or nothing
// when it is another kind of track, has no `tkhd` or no readable tables.
// `file_length` bounds constant-size sample tables.
std::optional<GpmfTrackInfo> parse_trak_for_gpmf(std::span<const std::uint8_t> trak,
                                                 std::uint64_t file_length);

// The concatenated sample bytes of the first metadata track whose data
// begins with `DEVC`, or nothing. Reads the file, writes nothing; the reason
// for nothing is only in the log.
std::optional<std::vector<std::uint8_t>> extract_gpmf_binary(const std::string& path);

// As extract_gpmf_binary, with the samples' places and times.
std::optional<GpmfTrackBytes> extract_gpmf_track(const std::string& path);

}  // namespace sorvane::analysis
