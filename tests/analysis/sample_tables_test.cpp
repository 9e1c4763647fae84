// Sample-table decoding and per-sample positions.
#include <gtest/gtest.h>

#include "analysis/child_boxes.h"
#include "analysis/sample_tables.h"
#include "analysis/sample_times.h"
#include "fixtures/byte_writer.h"
#include "fixtures/mp4_boxes.h"

namespace sorvane::analysis {
namespace {

using fixtures::ByteVec;

// The payload of a built box (behind its 8-byte header).
ByteVec payload_of(const ByteVec& box) { return ByteVec(box.begin() + 8, box.end()); }

// The declared count is only an upper bound: five promised entries with three present give three.
// An offset of 1 << 40 does not fit in 32 bits, so it also shows that co64 entries are read at
// full width.
TEST(ChunkOffsets, CountBeyondThePayloadYieldsTheEntriesPresent) {
  const std::vector<std::uint64_t> three{100, 200, 300};
  EXPECT_EQ(parse_stco(payload_of(fixtures::stco_box(three, 5))), three);
  EXPECT_EQ(parse_co64(payload_of(fixtures::co64_box({{1ULL << 40, 7}}, 2))),
            (std::vector<std::uint64_t>{1ULL << 40, 7}));
  EXPECT_EQ(parse_stco(payload_of(fixtures::stco_box({}, 0))), std::vector<std::uint64_t>{});
  // Seven bytes are one short of the version, flags and entry count. That gives no result, unlike
  // the valid empty table above, which gives an empty list.
  EXPECT_EQ(parse_stco(ByteVec(7, 0)), std::nullopt);
  EXPECT_EQ(parse_co64(ByteVec(7, 0)), std::nullopt);
  EXPECT_EQ(parse_stsc(ByteVec(7, 0)), std::nullopt);
}

// The limits apply to the declared count, even though these payloads hold just one or two entries.
// Chunk offsets and sample sizes may declare up to 10,000,000 entries, sample-to-chunk rows up to
// 1,000,000.
TEST(BoundedReaders, AcceptTheLimitAndRejectOneMore) {
  const auto stco = [](std::uint32_t count) { return payload_of(fixtures::stco_box({{8}}, count)); };
  const auto co64 = [](std::uint32_t count) { return payload_of(fixtures::co64_box({{8}}, count)); };
  // The second argument is the entry width in bytes: 4 for stco, 8 for co64.
  EXPECT_TRUE(parse_chunk_offsets_payload(stco(10'000'000), 4).has_value());
  EXPECT_FALSE(parse_chunk_offsets_payload(stco(10'000'001), 4).has_value());
  EXPECT_TRUE(parse_chunk_offsets_payload(co64(10'000'000), 8).has_value());
  EXPECT_FALSE(parse_chunk_offsets_payload(co64(10'000'001), 8).has_value());

  auto stsz = [](std::uint32_t count) {
    ByteVec p = payload_of(fixtures::stsz_box(std::vector<std::uint32_t>{5, 6}));
    // Overwrites the big-endian sample count at bytes 8 to 11, behind version and flags (4 bytes)
    // and the constant sample size (4 bytes). The two real entries stay as they are.
    p[8] = count >> 24, p[9] = count >> 16, p[10] = count >> 8, p[11] = count & 0xFF;
    return p;
  };
  EXPECT_EQ(parse_stsz_sizes(stsz(10'000'000)), (std::vector<std::uint32_t>{5, 6}));
  EXPECT_EQ(parse_stsz_sizes(stsz(10'000'001)), std::nullopt);

  auto stsc = [](std::uint32_t count) {
    ByteVec p = payload_of(fixtures::stsc_box(std::vector<StscPair>{{1, 3}}));
    // In stsc the row count follows version and flags directly, at bytes 4 to 7.
    p[4] = count >> 24, p[5] = count >> 16, p[6] = count >> 8, p[7] = count & 0xFF;
    return p;
  };
  EXPECT_EQ(parse_stsc_pairs(stsc(1'000'000)), (std::vector<StscPair>{{1, 3}}));
  EXPECT_EQ(parse_stsc_pairs(stsc(1'000'001)), std::nullopt);
}

TEST(SampleSizes, ConstantSizeRepeatsWithoutReadingATable) {
  ByteVec payload = payload_of(fixtures::stsz_constant_box(1024, 4));
  payload.insert(payload.end(), {0, 0, 0, 9});  // a stray entry that must be ignored
  EXPECT_EQ(parse_stsz_sizes(payload), (std::vector<std::uint32_t>(4, 1024)));
  // An stsz header takes 12 bytes, so 11 are too few.
  EXPECT_EQ(parse_stsz_sizes(ByteVec(11, 0)), std::nullopt);
  // Constant-size samples the file could not hold are refused before any list is made.
  EXPECT_EQ(parse_stsz_sizes(payload_of(fixtures::stsz_constant_box(1 << 20, 9'000'000)), 1 << 30),
            std::nullopt);
}

TEST(SampleOffsets, ChunksFollowTheStscRows) {
  const std::vector<std::uint32_t> sizes(12, 10);
  const std::vector<std::uint64_t> chunks{1000, 2000, 3000, 4000};
  // A row holds from its first chunk until the next row takes over: chunks 1 and 2 have four
  // samples, chunks 3 and 4 have two, and 4 + 4 + 2 + 2 uses up the 12 sizes. Within a chunk,
  // offsets grow by the sizes before them, so sample 3 sits at 1000 + 3 x 10.
  const std::vector<StscEntry> rows{{1, 4, 1}, {3, 2, 1}};
  auto samples = build_sample_offsets(sizes, chunks, rows);
  ASSERT_EQ(samples.size(), 12u);
  EXPECT_EQ(samples[0], (SampleRef{1000, 10}));
  EXPECT_EQ(samples[3], (SampleRef{1030, 10}));
  EXPECT_EQ(samples[4], (SampleRef{2000, 10}));
  EXPECT_EQ(samples[8], (SampleRef{3000, 10}));
  EXPECT_EQ(samples[10], (SampleRef{4000, 10}));
  EXPECT_EQ(samples[11], (SampleRef{4010, 10}));

  // No rows: one sample per chunk; the size list runs out before the chunks.
  auto single = build_sample_offsets(std::vector<std::uint32_t>{5, 6, 7}, chunks, {});
  EXPECT_EQ(single, (std::vector<SampleRef>{{1000, 5}, {2000, 6}, {3000, 7}}));

  // A chunk of 0 samples consumes no size.
  const std::vector<StscEntry> with_empty{{1, 1, 1}, {2, 0, 1}, {3, 2, 1}};
  // Chunk 2 at offset 20 is passed over, so sizes 2 and 3 both go to chunk 3, at 30 and 30 + 2 =
  // 32.
  auto skipped = build_sample_offsets(std::vector<std::uint32_t>{1, 2, 3}, {{10, 20, 30}}, with_empty);
  EXPECT_EQ(skipped, (std::vector<SampleRef>{{10, 1}, {30, 2}, {32, 3}}));
}

TEST(SampleOffsets, LookupTakesTheLastQualifyingRowInTableOrder) {
  // Rows out of order: the later row (1, 4) wins for every chunk it covers.
  const std::vector<StscPair> rows{{3, 2}, {1, 4}, {5, 7}};
  SamplesPerChunk lookup(rows);
  // Chunk 3 matches both {3, 2} and {1, 4}; the one further down the table decides, giving 4 and
  // not 2.
  EXPECT_EQ(lookup.at(1), 4u);
  EXPECT_EQ(lookup.at(3), 4u);
  EXPECT_EQ(lookup.at(5), 7u);
  // With no rows, or for a chunk before the first row's start, the answer falls back to one sample
  // per chunk.
  SamplesPerChunk none(std::span<const StscPair>{});
  EXPECT_EQ(none.at(1), 1u);
  SamplesPerChunk late(std::vector<StscPair>{{4, 3}});
  EXPECT_EQ(late.at(2), 1u);
  EXPECT_EQ(late.at(4), 3u);
}

// An `stts` payload (version and flags, then rows of count and delta); the
// row count is `declared` when given.
ByteVec stts_payload(std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> rows,
                     std::optional<std::uint32_t> declared = std::nullopt) {
  fixtures::ByteWriter w;
  w.u32(0).u32(declared.value_or(static_cast<std::uint32_t>(rows.size())));
  for (auto [count, delta] : rows) w.u32(count).u32(delta);
  return w.take();
}

// A sample lasts delta / timescale seconds and starts where the previous one ended. At timescale
// 90, deltas 90, 45, 45 give starts 0, 1 and 1.5. Rows beyond the sample count are ignored, but a
// table that covers too few samples gives no times rather than a partial list.
TEST(SampleTimes, RowsOfTheTimeTableTimeEachSample) {
  struct Case {
    const char* name;
    ByteVec stts;
    std::uint32_t timescale;
    std::size_t samples;
    std::optional<std::vector<SampleTime>> times;
  };
  const Case cases[] = {
      {"one second each", stts_payload({{3, 1000}}), 1000, 3, std::vector<SampleTime>{{0, 1}, {1, 1}, {2, 1}}},
      {"rows of different lengths", stts_payload({{1, 90}, {2, 45}}), 90, 3,
       std::vector<SampleTime>{{0, 1}, {1, 0.5}, {1.5, 0.5}}},
      {"more rows than samples", stts_payload({{2, 10}, {5, 10}}), 10, 3,
       std::vector<SampleTime>{{0, 1}, {1, 1}, {2, 1}}},
      {"a zero delta shares its start", stts_payload({{1, 0}, {1, 10}}), 10, 2,
       std::vector<SampleTime>{{0, 0}, {0, 1}}},
      {"fewer samples than the track", stts_payload({{2, 10}}), 10, 3, std::nullopt},
      {"no time at all", stts_payload({{3, 0}}), 10, 3, std::nullopt},
      {"timescale 0", stts_payload({{3, 10}}), 0, 3, std::nullopt},
      {"rows promised beyond the box", stts_payload({{1, 10}}, 1'000'000), 10, 3, std::nullopt},
      {"short payload", ByteVec{0, 0, 0}, 10, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Times are compared exactly; the expected values are multiples of one half, which a double
    // holds without rounding.
    EXPECT_EQ(sample_times(c.stts, c.timescale, c.samples), c.times);
  }
}

// Version 0 stores two 32-bit dates, which puts the timescale at byte 12; version 1 stores 64-bit
// dates and moves it to byte 20. Version 2 is refused although it is laid out here like version 1.
TEST(SampleTimes, MediaHeaderTimescaleOfBothVersions) {
  fixtures::ByteWriter v0, v1, v2;
  v0.u32(0).u32(1).u32(2).u32(90000).u32(5);
  v1.u32(0x01000000).u64(1).u64(2).u32(48000).u64(5);
  v2.u32(0x02000000).u64(1).u64(2).u32(48000).u64(5);
  EXPECT_EQ(mdhd_timescale(v0.data()), 90000u);
  EXPECT_EQ(mdhd_timescale(v1.data()), 48000u);
  EXPECT_EQ(mdhd_timescale(v2.data()), std::nullopt);
  // Twenty bytes of the version 1 payload end just before the timescale.
  EXPECT_EQ(mdhd_timescale(std::span(v1.data()).first(20)), std::nullopt);
  fixtures::ByteWriter zero;
  zero.u32(0).u32(1).u32(2).u32(0).u32(5);
  // A timescale of 0 is refused because it would later be a divisor.
  EXPECT_EQ(mdhd_timescale(zero.data()), std::nullopt);
}

}  // namespace
}  // namespace sorvane::analysis
