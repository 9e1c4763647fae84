#pragma once
// Decoders of the sample-table boxes (`stsz`, `stsc`, `stco`, `co64`) and the
// per-sample file positions built from them. Counts come from the file, so
// no list is ever reserved beyond what its payload can hold.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace sorvane::analysis {

using Bytes = std::span<const std::uint8_t>;

// Entry-count limits of the bounded readers.
inline constexpr std::uint32_t kMaxSampleCount = 10'000'000;
inline constexpr std::uint32_t kMaxChunkOffsetCount = 10'000'000;
inline constexpr std::uint32_t kMaxStscEntryCount = 1'000'000;

// One row of an `stsc` box.
struct StscEntry {
  std::uint32_t first_chunk = 0;  // 1-based chunk number
  std::uint32_t samples_per_chunk = 0;
  std::uint32_t sample_description_index = 0;  // read, never used
  bool operator==(const StscEntry&) const = default;
};

// (first_chunk, samples_per_chunk) of an `stsc` row, as the export keeps them.
using StscPair = std::pair<std::uint32_t, std::uint32_t>;

// Where one sample lies in the file.
struct SampleRef {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
  bool operator==(const SampleRef&) const = default;
};

// Chunk offsets of an `stco` / `co64` payload; nothing below 8 bytes. A count
// beyond the payload yields the entries present.
std::optional<std::vector<std::uint64_t>> parse_stco(Bytes payload);
std::optional<std::vector<std::uint64_t>> parse_co64(Bytes payload);

// The rows of an `stsc` payload; nothing below 8 bytes.
std::optional<std::vector<StscEntry>> parse_stsc(Bytes payload);

// The bounded chunk-offset reader, `width` 4 (`stco`) or 8 (`co64`): nothing
// below 8 bytes or when entry_count exceeds kMaxChunkOffsetCount.
std::optional<std::vector<std::uint64_t>> parse_chunk_offsets_payload(Bytes payload,
                                                                      std::uint8_t width);

// Sample sizes of an `stsz` payload: nothing below 12 bytes or when
// sample_count exceeds kMaxSampleCount. A constant sample_size repeats it
// sample_count times, refused when those samples together would exceed
// `max_total_bytes` (the file cannot hold them); otherwise the sizes present
// in the table are read.
std::optional<std::vector<std::uint32_t>> parse_stsz_sizes(
    Bytes payload, std::uint64_t max_total_bytes = std::numeric_limits<std::uint64_t>::max());

// The bounded `stsc` reader of the export path: nothing below 8 bytes or
// above kMaxStscEntryCount rows.
std::optional<std::vector<StscPair>> parse_stsc_pairs(Bytes payload);

// Samples-per-chunk lookup for chunks visited in ascending order: the
// samples_per_chunk of the last row (in table order) whose first_chunk is at
// most k, or 1 when no row qualifies. Sorting once keeps a long table with
// many chunks linear instead of rows x chunks.
class SamplesPerChunk {
 public:
  explicit SamplesPerChunk(std::span<const StscPair> rows);
  explicit SamplesPerChunk(std::span<const StscEntry> rows);

  // `chunk_number` is 1-based and must not decrease between calls.
  std::uint32_t at(std::uint64_t chunk_number);

 private:
  struct Row {
    std::uint32_t first_chunk;
    std::uint32_t samples_per_chunk;
    std::size_t table_index;
  };
  void sort_rows();

  std::vector<Row> rows_;  // by first_chunk
  std::size_t next_ = 0;
  std::optional<Row> best_;  // highest table index among the rows passed
};

// The samples of every chunk in chunk-table order (not sorted by offset).
std::vector<SampleRef> build_sample_offsets(std::span<const std::uint32_t> sample_sizes,
                                            std::span<const std::uint64_t> chunk_offsets,
                                            std::span<const StscEntry> stsc);

}  // namespace sorvane::analysis
