#pragma once
// The telemetry sidecar: a small MP4-structured file holding the source's
// `ftyp`, its `moov` with the GPMF track re-pointed at a new `mdat`, and only
// the GPMF chunks, without positions. The large media data of the clip is never read.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "analysis/sample_tables.h"
#include "common/expected.h"

namespace sorvane::analysis {

// The largest `ftyp` box copied into a sidecar.
inline constexpr std::uint64_t kMaxSidecarFtypBytes = 4096;
// The largest `moov` box (header included) read into memory.
inline constexpr std::uint64_t kMaxSidecarMoovBytes = 100'000'000;

// One chunk of the GPMF track as the sidecar copies it.
struct ChunkPlan {
  std::uint64_t offset = 0;  // in the source file
  std::uint64_t size = 0;    // sum of the sizes of the samples it holds
  bool operator==(const ChunkPlan&) const = default;
};

// One entry per chunk offset, in table order, chunks of size 0 included.
std::vector<ChunkPlan> plan_gpmf_chunks(std::span<const std::uint32_t> sample_sizes,
                                        std::span<const std::uint64_t> chunk_offsets,
                                        std::span<const StscPair> stsc_pairs);

// The GPMF bytes of the file at `path` (the first metadata track whose
// in-file chunks, concatenated, begin with `DEVC`), or an error text.
common::Expected<std::vector<std::uint8_t>, std::string> concat_gpmf_sample_bytes(
    const std::string& path);

// Writes the sidecar of `source` to `destination`, a new file (never an
// existing one, never through a link) of mode 0600, with its position streams
// blanked (position_streams.h), and checks that its GPMF bytes equal the
// source's so blanked. Answers the written length, or an error text; a
// failed write or check removes the file, and `source` is never modified.
// Nothing is written when the sidecar would exceed `cap` bytes.
common::Expected<std::uint64_t, std::string> write_telemetry_sidecar(const std::string& source,
                                                                     const std::string& destination,
                                                                     std::uint64_t cap);

}  // namespace sorvane::analysis
