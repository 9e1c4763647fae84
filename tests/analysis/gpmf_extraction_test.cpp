// Finding and reading the telemetry track: track choice, container layouts,
// the size ceiling, and the candidate list the sidecar export works from.
#include <gtest/gtest.h>

#include "analysis/big_endian.h"
#include "analysis/gpmf_extraction.h"
#include "analysis/gpmf_trak_candidates.h"
#include "analysis/read_only_file.h"
#include "analysis/top_level_boxes.h"
#include "fixtures/gpmf_writer.h"
#include "fixtures/mp4_boxes.h"
#include "fixtures/telemetry_track.h"
#include "log_capture.h"
#include "temp_file.h"

namespace sorvane::analysis {
namespace {

using fixtures::ByteVec;
using fixtures::concat;
using fixtures::MovieLayout;
using fixtures::telemetry_movie;
using fixtures::telemetry_track;
using fixtures::TelemetryTrackOptions;
using testing::TempFile;

// A small DEVC sample whose bytes say which one it is.
ByteVec gpmf_sample(std::uint8_t tag) {
  // The tag becomes a letter repeated three times as the name, so samples of one track have equal
  // sizes but different contents.
  return fixtures::klv_nest("DEVC", fixtures::klv_string("DVNM", std::string(3, char('A' + tag))));
}

std::vector<ByteVec> gpmf_samples(int n) {
  std::vector<ByteVec> samples;
  for (int i = 0; i < n; ++i) samples.push_back(gpmf_sample(static_cast<std::uint8_t>(i)));
  return samples;
}

ByteVec joined(const std::vector<ByteVec>& samples) {
  ByteVec all;
  for (const auto& s : samples) all.insert(all.end(), s.begin(), s.end());
  return all;
}

// The temporary file has to stay alive until the extraction has read it, so it is a named local
// rather than a part of the call.
std::optional<ByteVec> extract(const ByteVec& file_bytes) {
  TempFile file(file_bytes);
  return extract_gpmf_binary(file.path());
}

// A block pairs the offset of a sample in the joined bytes with its start and duration in seconds.
// Four samples of 500 ms start at 0, 0.5, 1.0 and 1.5; spreading them over the 10 s movie would
// put them 2.5 s apart.
TEST(GpmfExtraction, EachSampleKeepsItsPlaceAndItsTimeFromTheTrack) {
  const auto samples = gpmf_samples(4);
  std::vector<TimedBlock> expected;
  std::size_t offset = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    expected.push_back({offset, {0.5 * static_cast<double>(i), 0.5}});
    offset += samples[i].size();
  }
  // With three samples per chunk the four samples fill one chunk and start a second. The blocks
  // must still follow samples, not chunks.
  for (std::uint32_t per_chunk : {1u, 3u}) {
    SCOPED_TRACE(per_chunk);
    // The movie runs 10 s; the telemetry only 2 s, as a cut recording leaves it.
    TempFile file(fixtures::mp4_bytes(
        telemetry_movie({telemetry_track(samples, {.samples_per_chunk = per_chunk, .sample_ms = 500})}, 10)));
    auto track = extract_gpmf_track(file.path());
    ASSERT_TRUE(track.has_value());
    EXPECT_EQ(track->bytes, joined(samples));
    EXPECT_EQ(track->blocks, expected);
  }
  // A table that gives no time leaves the blocks untimed.
  TempFile untimed(fixtures::mp4_bytes(telemetry_movie({telemetry_track(samples, {.sample_ms = 0})}, 10)));
  // Missing times do not cost the data: the track is still returned, only without blocks.
  auto track = extract_gpmf_track(untimed.path());
  ASSERT_TRUE(track.has_value());
  EXPECT_TRUE(track->blocks.empty());
}

TEST(GpmfExtraction, ReadsTheTrackInEveryContainerLayout) {
  // Seven samples do not divide evenly by three, so the case with three per chunk ends in a chunk
  // holding a single sample.
  const auto samples = gpmf_samples(7);
  struct Case {
    const char* name;
    MovieLayout layout;
    TelemetryTrackOptions track;
  };
  const Case cases[] = {
      {"moov after mdat", {}, {}},
      {"moov before mdat", {.moov_first = true}, {}},
      {"64-bit moov and mdat", {.moov_first = true, .moov_large_size = true, .mdat_large_size = true}, {}},
      {"co64", {}, {.co64 = true}},
      {"three samples per chunk", {}, {.samples_per_chunk = 3}},
      {"gpmd handler", {}, {.handler = "gpmd"}},
  };
  for (const auto& c : cases) {
    auto bytes = fixtures::mp4_bytes(telemetry_movie({telemetry_track(samples, c.track)}, 7, c.layout));
    EXPECT_EQ(extract(bytes), joined(samples)) << c.name;
  }
}

TEST(GpmfExtraction, SkipsADecoyMetaTrackAndLogsWhy) {
  // The first decoy sample has four bytes, enough to see that DEVC is missing, so the track is
  // dropped without reading the rest. The search then goes on to track 2 instead of giving up.
  const std::vector<ByteVec> decoy{ByteVec{0, 0, 0, 1, 5, 5}, ByteVec{9, 9, 9, 9}};
  const auto gpmf = gpmf_samples(3);
  auto bytes = fixtures::mp4_bytes(telemetry_movie(
      {telemetry_track(decoy, {.track_id = 1}), telemetry_track(gpmf, {.track_id = 2, .handler = "gpmd"})},
      3));
  testing::LogCapture log;
  EXPECT_EQ(extract(bytes), joined(gpmf));
  EXPECT_TRUE(log.contains("info Found meta handler in track 1 (checking for GPMF data)"));
  EXPECT_TRUE(log.contains("info Found gpmd handler in track 2 (checking for GPMF data)"));
  EXPECT_TRUE(log.contains("info Track #1 first sample has no DEVC header (first 4 bytes: "
                           "[0, 0, 0, 1]), skipping without full read"));
  const std::string found =
      "info Found GPMF data in track #2 — " + std::to_string(joined(gpmf).size()) + " bytes (starts with DEVC)";
  EXPECT_TRUE(log.contains(found));
}

// A first sample under four bytes cannot show the whole DEVC key, so it neither accepts nor
// rejects the track. Here the key is split into DE and VC, and only the joined bytes reveal it.
TEST(GpmfExtraction, ShortFirstSampleIsJudgedByTheWholeTrack) {
  const ByteVec whole = gpmf_sample(0);
  const std::vector<ByteVec> split{ByteVec(whole.begin(), whole.begin() + 2),
                                   ByteVec(whole.begin() + 2, whole.end())};
  EXPECT_EQ(extract(fixtures::mp4_bytes(telemetry_movie({telemetry_track(split)}, 1))), whole);

  // The four bytes in the expected message come from both samples, which shows that the judgement
  // used the joined track.
  const std::vector<ByteVec> not_gpmf{ByteVec{1, 2}, ByteVec{3, 4, 5}};
  testing::LogCapture log;
  EXPECT_EQ(extract(fixtures::mp4_bytes(telemetry_movie({telemetry_track(not_gpmf)}, 1))), std::nullopt);
  EXPECT_TRUE(log.contains(
      "info Track #1 has 5 bytes but no DEVC header (first 4 bytes: [1, 2, 3, 4]), skipping"));
  EXPECT_TRUE(log.contains("warning Found 1 meta tracks but none contained GPMF data"));
}

// The two searches have different rules: the extraction passes over a track without a tkhd box,
// while the candidate list needs only its handler and sample tables.
TEST(GpmfExtraction, TrackWithoutTkhdIsIgnoredButIsAnExportCandidate) {
  const auto samples = gpmf_samples(2);
  auto bytes = fixtures::mp4_bytes(
      telemetry_movie({telemetry_track(samples, {.handler = "gpmd", .with_tkhd = false})}, 2));
  TempFile file(bytes);
  testing::LogCapture log;
  EXPECT_EQ(extract_gpmf_binary(file.path()), std::nullopt);
  EXPECT_TRUE(log.contains("info No gpmd/meta tracks found in " + file.path()));

  auto opened = ReadOnlyFile::open(file.path());
  auto moov = find_top_level_box(*opened.value, bytes.size(), fourcc("moov"));
  const BoxLocation loc = **moov.value;
  // The candidate search works on a copy of the moov box alone. Table positions it returns count
  // from the start of that copy, whereas chunk offsets count from the start of the file.
  const ByteVec moov_box(bytes.begin() + loc.offset, bytes.begin() + loc.offset + loc.size);
  auto candidates = find_gpmf_trak_table_candidates(moov_box, loc.header_len);
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].sample_sizes.size(), 2u);
  EXPECT_EQ(candidates[0].offset_width, 4);
  // The table position points at the first chunk offset inside the moov copy.
  EXPECT_EQ(read_u32_at(moov_box, candidates[0].offsets_table_pos), candidates[0].chunk_offsets[0]);
  // The chunk offset is used on the file bytes, not on the moov copy, and must land on the first
  // sample.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + candidates[0].chunk_offsets[0],
                                      bytes.begin() + candidates[0].chunk_offsets[0] + 4),
            (ByteVec{'D', 'E', 'V', 'C'}));
}

TEST(GpmfExtraction, NothingWithoutMoovOrWithoutMetadataTracks) {
  testing::LogCapture log;
  EXPECT_EQ(extract(concat({fixtures::default_ftyp(), fixtures::box("mdat", gpmf_sample(0))})),
            std::nullopt);
  // The samples are real telemetry, but the handler names video, so the track is not considered at
  // all.
  auto video_only = telemetry_track(gpmf_samples(1), {.handler = "vide"});
  EXPECT_EQ(extract(fixtures::mp4_bytes(telemetry_movie({video_only}, 1))), std::nullopt);
  // A file that cannot be opened gives an empty result like the other cases, not an exception.
  EXPECT_EQ(extract_gpmf_binary("/nonexistent/clip.mp4"), std::nullopt);
}

// A hand-built movie whose one track's tables are given as boxes.
ByteVec movie_with_tables(const ByteVec& data, std::initializer_list<std::span<const std::uint8_t>> tables) {
  using namespace fixtures;
  // The tables are taken as they are, so they may contradict the data. Since mdat comes before
  // moov, the data starts at the same offset however large the tables grow: the ftyp size plus the
  // 8 bytes of the mdat header.
  const ByteVec stbl = box("stbl", concat(tables));
  const ByteVec trak =
      box("trak", concat({tkhd_box(1), box("mdia", concat({hdlr_box("meta"), box("minf", stbl)}))}));
  return concat({default_ftyp(), box("mdat", data), box("moov", concat({mvhd_box(1000, 1000), trak}))});
}

// The ceiling is the size of the file itself. One sample covering the data fits below it; four
// samples that all point at the same bytes claim four times the data and exceed it, though each
// one alone lies inside the file.
TEST(GpmfExtraction, TelemetryLargerThanTheFileIsRefused) {
  // Samples overlapping the same bytes claim more than the file holds.
  const ByteVec data = concat({gpmf_sample(0), ByteVec(200, 0)});
  const std::uint32_t size = static_cast<std::uint32_t>(data.size());
  const std::uint64_t at = fixtures::default_ftyp().size() + 8;
  // From the first chunk on, each chunk holds one sample, so the offset tables below need as many
  // entries as there are samples.
  const ByteVec stsc = fixtures::stsc_box(std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 1}});
  auto listed = [&](std::uint32_t count) {
    return movie_with_tables(data, {fixtures::stsz_box(std::vector<std::uint32_t>(count, size)), stsc,
                                    fixtures::stco_box(std::vector<std::uint64_t>(count, at))});
  };
  auto constant = [&](std::uint32_t count) {
    return movie_with_tables(data, {fixtures::stsz_constant_box(size, count), stsc,
                                    fixtures::stco_box(std::vector<std::uint64_t>(count, at))});
  };
  EXPECT_EQ(extract(listed(1)), data);
  EXPECT_EQ(extract(constant(1)), data);
  testing::LogCapture log;
  // The file is kept in a variable because its size is also the limit named in the expected
  // warning.
  const ByteVec too_much = listed(4);
  EXPECT_EQ(extract(too_much), std::nullopt);
  EXPECT_TRUE(log.contains("warning Track #1 telemetry exceeds " + std::to_string(too_much.size()) +
                           " bytes, skipping"));
  // A constant sample size whose samples cannot fit is refused with the table.
  EXPECT_EQ(extract(constant(4)), std::nullopt);
}

TEST(GpmfExtraction, SamplesOutsideTheFileAreLeftOut) {
  const ByteVec data = gpmf_sample(0);
  const std::uint64_t at = fixtures::default_ftyp().size() + 8;
  const std::uint32_t size = static_cast<std::uint32_t>(data.size());
  // The first sample starts at 1,000,000, far past the end of this small file, and the third at
  // 4,294,967,295, where adding its 16 bytes no longer fits in 32 bits. Both are left out and the
  // middle one is still returned.
  auto bytes = movie_with_tables(
      data, {fixtures::stsz_box(std::vector<std::uint32_t>{16, size, 16}),
             fixtures::stsc_box(std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1, 1}}),
             fixtures::stco_box(std::vector<std::uint64_t>{1'000'000, at, ~0ULL >> 32})});
  EXPECT_EQ(extract(bytes), data);
}

TEST(GpmfTrakCandidates, OversizedStcoRejectsTheTrackEvenWithCo64) {
  using namespace fixtures;
  // These tracks have no tkhd box and an empty stsc table, and they still count as candidates.
  auto moov_of = [](const ByteVec& stco_or_co64) {
    const ByteVec stbl = box("stbl", concat({stsz_box(std::vector<std::uint32_t>{4}),
                                             stsc_box(std::vector<std::pair<std::uint32_t, std::uint32_t>>{}),
                                             stco_or_co64}));
    const ByteVec trak = box("trak", box("mdia", concat({hdlr_box("gpmd"), box("minf", stbl)})));
    return box("moov", concat({mvhd_box(1000, 1000), trak}));
  };
  const ByteVec co64 = co64_box(std::vector<std::uint64_t>{77});
  // The second argument of stco_box is the entry count the box declares, while it carries a single
  // offset. A count of 10,000,000 is still accepted; one more rejects the track, and the valid
  // co64 table beside it does not rescue it.
  EXPECT_TRUE(find_gpmf_trak_table_candidates(
                  moov_of(concat({stco_box(std::vector<std::uint64_t>{77}, 10'000'000), co64})), 8)
                  .size() == 1);
  EXPECT_TRUE(find_gpmf_trak_table_candidates(
                  moov_of(concat({stco_box(std::vector<std::uint64_t>{77}, 10'000'001), co64})), 8)
                  .empty());
  // With co64 as the only offset table the entries are 8 bytes wide, which offset_width reports
  // next to the offsets.
  auto wide = find_gpmf_trak_table_candidates(moov_of(co64), 8);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0].offset_width, 8);
  EXPECT_EQ(wide[0].chunk_offsets, std::vector<std::uint64_t>{77});
}

}  // namespace
}  // namespace sorvane::analysis
