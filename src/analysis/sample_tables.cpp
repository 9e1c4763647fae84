/*
 * Turns the raw bytes of MP4 sample-table boxes into vectors and combines them into a file
 * position per sample. The parsers check the fixed header first, and table reads are cut to the
 * whole entries present, so a truncated table gives a shorter list, not a read past its end.
 * build_sample_offsets then walks the chunks in order, asks SamplesPerChunk how many samples each
 * one holds and adds up sizes from the chunk's offset.
 */
#include "analysis/sample_tables.h"

#include <algorithm>

#include "analysis/big_endian.h"

namespace sorvane::analysis {

namespace {

// Header bytes in front of the entries of stsc / stco / co64.
constexpr std::size_t kTableHeader = 8;
constexpr std::size_t kStszHeader = 12;
constexpr std::size_t kStscRowBytes = 12;

// Entries of `width` bytes from byte `header`, at most `count` and never more
// than fit in the payload.
std::size_t entries_present(Bytes payload, std::size_t header, std::size_t width,
                            std::uint64_t count) {
  // A 30-byte stsc payload has room for (30 - 8) / 12 = 1 whole row, so a count of 5 becomes 1.
  // The size test keeps the unsigned subtraction from wrapping.
  const std::size_t fit = payload.size() >= header ? (payload.size() - header) / width : 0;
  return static_cast<std::size_t>(std::min<std::uint64_t>(count, fit));
}

// Callers must have checked for 8 bytes, because the count is read from bytes 4 to 7, and must
// pass a width of 4 or 8.
std::vector<std::uint64_t> read_offsets(Bytes payload, std::uint8_t width) {
  const std::size_t n = entries_present(payload, kTableHeader, width, read_u32_at(payload, 4));
  std::vector<std::uint64_t> offsets(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t pos = kTableHeader + i * width;
    offsets[i] = width == 8 ? read_u64_at(payload, pos) : read_u32_at(payload, pos);
  }
  return offsets;
}

}  // namespace

std::optional<std::vector<std::uint64_t>> parse_stco(Bytes payload) {
  if (payload.size() < kTableHeader) return std::nullopt;
  return read_offsets(payload, 4);
}

std::optional<std::vector<std::uint64_t>> parse_co64(Bytes payload) {
  if (payload.size() < kTableHeader) return std::nullopt;
  return read_offsets(payload, 8);
}

std::optional<std::vector<std::uint64_t>> parse_chunk_offsets_payload(Bytes payload,
                                                                      std::uint8_t width) {
  if (payload.size() < kTableHeader || (width != 4 && width != 8)) return std::nullopt;
  // An excessive count is refused here, whereas parse_stco and parse_co64 merely cut it to the
  // payload.
  if (read_u32_at(payload, 4) > kMaxChunkOffsetCount) return std::nullopt;
  return read_offsets(payload, width);
}

std::optional<std::vector<StscEntry>> parse_stsc(Bytes payload) {
  if (payload.size() < kTableHeader) return std::nullopt;
  const std::size_t n =
      entries_present(payload, kTableHeader, kStscRowBytes, read_u32_at(payload, 4));
  std::vector<StscEntry> rows(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t pos = kTableHeader + i * kStscRowBytes;
    rows[i] = {read_u32_at(payload, pos), read_u32_at(payload, pos + 4),
               read_u32_at(payload, pos + 8)};
  }
  return rows;
}

std::optional<std::vector<StscPair>> parse_stsc_pairs(Bytes payload) {
  if (payload.size() < kTableHeader || read_u32_at(payload, 4) > kMaxStscEntryCount) {
    return std::nullopt;
  }
  // The header length was checked above, so parse_stsc returns a value and rows needs no test of
  // its own.
  auto rows = parse_stsc(payload);
  std::vector<StscPair> pairs;
  pairs.reserve(rows->size());
  for (const auto& row : *rows) pairs.emplace_back(row.first_chunk, row.samples_per_chunk);
  return pairs;
}

std::optional<std::vector<std::uint32_t>> parse_stsz_sizes(Bytes payload,
                                                           std::uint64_t max_total_bytes) {
  if (payload.size() < kStszHeader) return std::nullopt;
  const std::uint32_t sample_size = read_u32_at(payload, 4);
  const std::uint32_t sample_count = read_u32_at(payload, 8);
  if (sample_count > kMaxSampleCount) return std::nullopt;
  if (sample_size != 0) {
    // A constant size needs no table, so the payload length cannot bound the count and this limit
    // does. The product is taken in 64 bits: 10,000,000 samples of 1,000 bytes already exceed 32
    // bits.
    if (std::uint64_t{sample_count} * sample_size > max_total_bytes) return std::nullopt;
    return std::vector<std::uint32_t>(sample_count, sample_size);
  }
  const std::size_t n = entries_present(payload, kStszHeader, 4, sample_count);
  std::vector<std::uint32_t> sizes(n);
  for (std::size_t i = 0; i < n; ++i) sizes[i] = read_u32_at(payload, kStszHeader + i * 4);
  return sizes;
}

SamplesPerChunk::SamplesPerChunk(std::span<const StscPair> rows) {
  rows_.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The table position is kept because sorting loses it and at() needs it to decide between
    // rows.
    rows_.push_back({rows[i].first, rows[i].second, i});
  }
  sort_rows();
}

SamplesPerChunk::SamplesPerChunk(std::span<const StscEntry> rows) {
  rows_.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows_.push_back({rows[i].first_chunk, rows[i].samples_per_chunk, i});
  }
  sort_rows();
}

void SamplesPerChunk::sort_rows() {
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const Row& a, const Row& b) { return a.first_chunk < b.first_chunk; });
}

std::uint32_t SamplesPerChunk::at(std::uint64_t chunk_number) {
  while (next_ < rows_.size() && rows_[next_].first_chunk <= chunk_number) {
    // Take rows (1, 4), (5, 2), (3, 6) in table order. Chunk 3 gets 6 from the last row, and chunk
    // 5 still gets 6, because (5, 2) stands earlier in the table. Passed rows are not visited
    // again, hence the rule that chunk numbers must not decrease.
    if (!best_ || rows_[next_].table_index > best_->table_index) best_ = rows_[next_];
    ++next_;
  }
  return best_ ? best_->samples_per_chunk : 1;
}

std::vector<SampleRef> build_sample_offsets(std::span<const std::uint32_t> sample_sizes,
                                            std::span<const std::uint64_t> chunk_offsets,
                                            std::span<const StscEntry> stsc) {
  std::vector<SampleRef> samples;
  samples.reserve(sample_sizes.size());
  SamplesPerChunk lookup(stsc);
  std::size_t next_sample = 0;
  for (std::size_t chunk = 0; chunk < chunk_offsets.size(); ++chunk) {
    if (next_sample >= sample_sizes.size()) break;
    // Chunk numbers in stsc start at 1, the loop index at 0.
    const std::uint32_t n = lookup.at(chunk + 1);
    std::uint64_t offset = chunk_offsets[chunk];
    // Sizes may run out inside a chunk, which ends the list there. If the chunks run out first,
    // the result is shorter than sample_sizes.
    for (std::uint32_t i = 0; i < n && next_sample < sample_sizes.size(); ++i) {
      const std::uint32_t size = sample_sizes[next_sample++];
      samples.push_back({offset, size});
      // Samples lie back to back in a chunk: an offset of 1000 with sizes 100 and 50 places them
      // at 1000 and 1100.
      offset += size;
    }
  }
  return samples;
}

}  // namespace sorvane::analysis
