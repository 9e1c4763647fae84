#pragma once
// The metadata tracks of an in-memory `moov` box with their sample tables,
// as the telemetry sidecar export needs them to copy and re-point the track.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/sample_tables.h"

namespace sorvane::analysis {

struct GpmfTrakTables {
  std::vector<std::uint32_t> sample_sizes;   // from `stsz`
  std::vector<std::uint64_t> chunk_offsets;  // from `stco` or `co64`
  std::vector<StscPair> stsc_pairs;          // (first_chunk, samples_per_chunk)
  // Position in the `moov` buffer of the first chunk-offset entry.
  std::size_t offsets_table_pos = 0;
  std::uint8_t offset_width = 4;  // 4 for `stco`, 8 for `co64`
};

// Every `gpmd`/`meta` track of the whole `moov` box `moov` (header
// included), whose first child starts at `first_child` (8 or 16), in `moov`
// order; tracks with missing tables or counts beyond the bounded readers'
// limits are left out. No `tkhd` is needed and no data bytes are checked.
std::vector<GpmfTrakTables> find_gpmf_trak_table_candidates(std::span<const std::uint8_t> moov,
                                                            std::size_t first_child);

}  // namespace sorvane::analysis
