// The telemetry sidecar: what it holds (byte for byte against the source),
// the size cap at its exact edge, and that no failure leaves a file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../support/scoped_env.h"
#include "../support/temp_folder.h"
#include "analysis/big_endian.h"
#include "analysis/export_gpmf_track.h"
#include "analysis/gpmf_trak_candidates.h"
#include "analysis/position_streams.h"
#include "analysis/telemetry_sidecar.h"
#include "fixtures/gpmf_writer.h"
#include "fixtures/mp4_boxes.h"
#include "fixtures/telemetry_track.h"
#include "log_capture.h"
#include "shared_fixtures.h"
#include "temp_file.h"

namespace sorvane::analysis {
namespace {

namespace fs = std::filesystem;
using fixtures::ByteVec;
using fixtures::MovieLayout;
using fixtures::telemetry_movie;
using fixtures::telemetry_track;
using fixtures::TelemetryTrackOptions;
using sorvane::testing::TempFolder;
using testing::TempFile;

// The text is the letter 'A' + tag repeated, so tag 0 gives AAA and tag 1 gives BBB. Samples with
// different tags differ in their bytes, which lets a comparison of joined samples notice a swapped
// or repeated one.
ByteVec devc_sample(std::uint8_t tag, std::size_t text_length = 3) {
  return fixtures::klv_nest("DEVC", fixtures::klv_string("DVNM", std::string(text_length, char('A' + tag))));
}

// The loop index becomes the tag, so n = 3 gives samples holding AAA, BBB and CCC in that order.
std::vector<ByteVec> devc_samples(int n) {
  std::vector<ByteVec> samples;
  for (int i = 0; i < n; ++i) samples.push_back(devc_sample(static_cast<std::uint8_t>(i)));
  return samples;
}

// Samples back to back in track order with nothing between them: the form in which the tests
// expect both the sidecar's mdat payload and the result of concat_gpmf_sample_bytes.
ByteVec joined(const std::vector<ByteVec>& samples) {
  ByteVec all;
  for (const auto& s : samples) all.insert(all.end(), s.begin(), s.end());
  return all;
}

// A file that cannot be opened reads as an empty vector, not as an error, so callers compare the
// size or the content as well.
ByteVec read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return ByteVec(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A camera-like movie: picture and sound tracks around the telemetry track.
ByteVec camera_movie(const std::vector<ByteVec>& gpmf, const TelemetryTrackOptions& telemetry,
                     const MovieLayout& layout = {}) {
  // Picture and sound use fill bytes of their own and add up to 3 * 5000 + 3 * 700 = 17100 bytes.
  // If any of them were copied, the sidecar would miss its expected size.
  const std::vector<ByteVec> picture(3, ByteVec(5000, 0x11));
  const std::vector<ByteVec> sound(3, ByteVec(700, 0x22));
  // The caller's options are const, so a copy takes the track number 3, which keeps it apart from
  // picture (1) and sound (2).
  auto gpmf_options = telemetry;
  gpmf_options.track_id = 3;
  return fixtures::mp4_bytes(telemetry_movie({telemetry_track(picture, {.track_id = 1, .handler = "vide"}),
                                              telemetry_track(sound, {.track_id = 2, .handler = "soun"}),
                                              telemetry_track(gpmf, gpmf_options)},
                                             3, layout));
}

// One whole box, header included. header_len is the offset inside bytes at which the box's content
// starts: 8, or 16 when the size is stored in 64 bits.
struct BoxBytes {
  ByteVec bytes;
  std::size_t header_len;
};

// Steps from box to box at the top level of an MP4 file. A box starts with a big-endian 32-bit
// size and a four-letter type, and a size of 1 says that the real size follows as 64 bits. The
// size counts the header too, so adding it to pos lands on the next box.
BoxBytes top_level(const ByteVec& file, const char* type) {
  std::size_t pos = 0;
  while (pos + 8 <= file.size()) {
    std::uint64_t size = read_u32_at(file, pos);
    std::size_t header = 8;
    if (size == 1) {
      size = read_u64_at(file, pos + 8);
      header = 16;
    }
    if (std::equal(type, type + 4, file.begin() + pos + 4)) {
      return {ByteVec(file.begin() + pos, file.begin() + pos + size), header};
    }
    pos += size;
  }
  // No box of that type: empty bytes and a header_len of 0, so a caller that adds up sizes counts
  // it as nothing.
  return {};
}

// Gives the tests a destination in an "exports" folder that the fixture does not create, so a
// successful write also shows that the writer makes the parent folder itself.
class TelemetrySidecar : public ::testing::Test {
 protected:
  fs::path destination(const char* name = "out.gpmf") const { return folder_.path() / "exports" / name; }
  // A missing folder counts as empty. A failure may come before the folder is made or after, and
  // both leave nothing behind.
  bool folder_empty() const {
    return !fs::exists(folder_.path() / "exports") || fs::is_empty(folder_.path() / "exports");
  }
  TempFolder folder_;
};

// The expected layout is the source's ftyp, its moov with new chunk offsets, then one mdat holding
// just the telemetry samples. The offsets below are all worked out from those three lengths.
TEST_F(TelemetrySidecar, HoldsTheSourceBoxesAndOnlyTheGpmfChunks) {
  struct Case {
    const char* name;
    TelemetryTrackOptions track;
    MovieLayout layout;
  };
  // The cases vary what changes the offset arithmetic: the entry width, how samples are grouped
  // into chunks (7 samples in threes leave one over), and where the moov sits and how long its
  // header is.
  const Case cases[] = {
      {"stco", {}, {}},
      {"co64", {.co64 = true}, {}},
      {"three samples per chunk", {.samples_per_chunk = 3}, {}},
      {"moov first, 64-bit moov", {.handler = "gpmd"}, {.moov_first = true, .moov_large_size = true}},
  };
  const auto gpmf = devc_samples(7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ByteVec source_bytes = camera_movie(gpmf, c.track, c.layout);
    TempFile source(source_bytes);
    // A name for each case, because the writer refuses a destination that already exists.
    const fs::path out = destination(c.name);
    auto written = write_telemetry_sidecar(source.path(), out.string(), kTelemetrySidecarCap);
    ASSERT_TRUE(written) << written.error();

    const auto ftyp = top_level(source_bytes, "ftyp");
    const auto moov = top_level(source_bytes, "moov");
    const std::uint64_t f = ftyp.bytes.size(), m = moov.bytes.size(), g = joined(gpmf).size();
    const ByteVec sidecar = read_file(out);
    // The 8 is the header of the new mdat. The returned value is the size of the whole file, which
    // the next check holds against the bytes on disk.
    EXPECT_EQ(*written, f + m + 8 + g);
    ASSERT_EQ(sidecar.size(), *written);
    EXPECT_EQ(ByteVec(sidecar.begin(), sidecar.begin() + f), ftyp.bytes);
    // The mdat size field counts its own 8 header bytes as well as the payload, and sits right
    // after the moov copy at f + m.
    EXPECT_EQ(read_u32_at(sidecar, f + m), 8 + g);
    EXPECT_EQ(ByteVec(sidecar.begin() + f + m + 4, sidecar.begin() + f + m + 8), (ByteVec{'m', 'd', 'a', 't'}));
    EXPECT_EQ(ByteVec(sidecar.begin() + f + m + 8, sidecar.end()), joined(gpmf));

    // The moov copy differs only inside the telemetry track's offset table.
    const auto tables = find_gpmf_trak_table_candidates(moov.bytes, moov.header_len);
    // Three tracks but one candidate: picture and sound must not be taken for telemetry. This has
    // to stop the test on failure, since tables[0] is read next.
    ASSERT_EQ(tables.size(), 1u);
    const std::size_t table_start = tables[0].offsets_table_pos;
    // The end is exclusive. With co64 and one sample per chunk, seven entries of 8 bytes make a
    // range of 56 bytes that may differ.
    const std::size_t table_end = table_start + tables[0].chunk_offsets.size() * tables[0].offset_width;
    const ByteVec moov_copy(sidecar.begin() + f, sidecar.begin() + f + m);
    for (std::size_t i = 0; i < m; ++i) {
      if (i < table_start || i >= table_end) {
        ASSERT_EQ(moov_copy[i], moov.bytes[i]) << "moov byte " << i;
      }
    }
    // The copy keeps the source table's entry width, so the entry is read as 8 or 4 bytes
    // accordingly. It must point just behind the new mdat header.
    const std::uint64_t first_entry = tables[0].offset_width == 8 ? read_u64_at(moov_copy, table_start)
                                                                  : read_u32_at(moov_copy, table_start);
    EXPECT_EQ(first_entry, f + m + 8);
    // Reading the samples back through the sidecar's own moov checks the remaining offsets too,
    // not just the first entry.
    EXPECT_EQ(concat_gpmf_sample_bytes(out.string()).value(), joined(gpmf));

    struct stat info {};
    ASSERT_EQ(::stat(out.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode. What is left must be read and write for the
    // owner and nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
}

// A device sample with a motion stream and a position stream.
ByteVec devc_with_position(std::int16_t motion, std::int16_t latitude) {
  // Motion and position sit in separate STRM nests, so one can be blanked while the other stays as
  // it is.
  const ByteVec accel = fixtures::klv_nest("STRM", {fixtures::klv_scal_s16(100), fixtures::klv_s16("ACCL", {{motion, 2, 3}})});
  const ByteVec gps = fixtures::klv_nest(
      "STRM", {fixtures::klv_string("GPSU", "261217150000.000"), fixtures::klv_s16("GPS5", {{latitude, 7, 8, 9, 10}})});
  return fixtures::klv_nest("DEVC", {fixtures::klv_string("DVNM", "Cam"), accel, gps});
}

// The needle is a view with a length, so it can contain zero bytes, as encoded KLV data does.
bool holds_bytes(const ByteVec& haystack, std::string_view needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Looks for the position data in two ways: its keys and its time text must be gone from the file,
// and the samples read back must equal the source samples after the same blanking.
TEST_F(TelemetrySidecar, LeavesNoPositionsInTheSidecar) {
  const std::vector<ByteVec> gpmf = {devc_with_position(11, 0x4751), devc_with_position(12, 0x4752)};
  TempFile source(camera_movie(gpmf, {}));
  auto written = write_telemetry_sidecar(source.path(), destination().string(), kTelemetrySidecarCap);
  ASSERT_TRUE(written) << written.error();
  const ByteVec sidecar = read_file(destination());
  EXPECT_EQ(sidecar.size(), *written);
  EXPECT_FALSE(holds_bytes(sidecar, "GPS5"));
  EXPECT_FALSE(holds_bytes(sidecar, "GPSU"));
  EXPECT_FALSE(holds_bytes(sidecar, "261217150000"));
  // The motion is all still there, byte for byte.
  const ByteVec accel = fixtures::klv_s16("ACCL", {{11, 2, 3}});
  // The length is passed explicitly because the encoded item contains zero bytes, at which a plain
  // C string would end. This finds the first sample's motion; the second's is covered by the full
  // comparison below.
  EXPECT_TRUE(holds_bytes(sidecar, std::string_view(reinterpret_cast<const char*>(accel.data()), accel.size())));
  ByteVec expected = joined(gpmf);
  // blank_position_streams changes the buffer in place and returns how many streams it blanked,
  // here one for each of the two samples.
  EXPECT_EQ(blank_position_streams(expected), 2u);
  EXPECT_EQ(concat_gpmf_sample_bytes(destination().string()).value(), expected);
}

// Runs the blanking on recorded samples rather than built ones. GTEST_SKIP returns from the whole
// test, so if the first sample is absent the second is not tried either.
TEST(PositionStreams, BlanksTheGpsStreamsOfRealCamerasAndKeepsTheRest) {
  for (const char* name : {"hero5.raw", "hero6.raw"}) {
    SCOPED_TRACE(name);
    const fs::path sample = testing::gpmf_sample(name);
    if (!fs::exists(sample)) GTEST_SKIP() << "no camera sample at " << sample;
    ByteVec bytes = read_file(sample);
    const ByteVec before = bytes;
    // Without this, a sample that had no GPS5 to begin with would pass the later check that GPS5
    // is gone.
    ASSERT_TRUE(holds_bytes(bytes, "GPS5"));
    EXPECT_GT(blank_position_streams(bytes), 0u);
    // Blanking must keep the length: sample sizes and chunk offsets are stored elsewhere in the
    // container and would no longer fit a shorter buffer.
    EXPECT_EQ(bytes.size(), before.size());
    EXPECT_FALSE(holds_bytes(bytes, "GPS5"));
    EXPECT_TRUE(holds_bytes(bytes, "ACCL"));
    EXPECT_TRUE(holds_bytes(bytes, "GYRO"));
  }
}

// Neither decoy sample begins with DEVC. The writer has to look at the data and go on to the
// second track instead of settling for the first track with a metadata handler.
TEST_F(TelemetrySidecar, PassesOverAMetaTrackWithoutDevcForALaterGpmdTrack) {
  const std::vector<ByteVec> decoy{ByteVec{0, 0, 0, 1, 5, 5}, ByteVec{9, 9, 9, 9}};
  const auto gpmf = devc_samples(3);
  TempFile source(fixtures::mp4_bytes(telemetry_movie(
      {telemetry_track(decoy, {.track_id = 1}), telemetry_track(gpmf, {.track_id = 2, .handler = "gpmd"})}, 3)));
  auto written = write_telemetry_sidecar(source.path(), destination().string(), kTelemetrySidecarCap);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(concat_gpmf_sample_bytes(destination().string()).value(), joined(gpmf));
}

TEST_F(TelemetrySidecar, CapIsCheckedAtItsExactEdge) {
  // A second sample sized so that the sidecar is exactly the command's cap.
  const ByteVec first = devc_sample(0);
  // Pads the second sample with zeros to an exact length, which makes the sidecar's size
  // adjustable byte by byte.
  auto movie_with_second = [&](std::size_t second_size) {
    ByteVec second = devc_sample(1);
    second.resize(second_size, 0);
    return fixtures::mp4_bytes(telemetry_movie({telemetry_track({first, second})}, 2));
  };
  // A small movie is enough to measure the part that does not grow. Sample sizes are stored in
  // fixed-width fields, so the moov is as long for a 64-byte sample as for one of many megabytes.
  const ByteVec probe = movie_with_second(64);
  const std::uint64_t fixed = top_level(probe, "ftyp").bytes.size() + top_level(probe, "moov").bytes.size() + 8 +
                              first.size();
  // What the cap leaves for the second sample after ftyp, moov, the 8-byte mdat header and the
  // first sample. This size must pass, and one byte more must be refused.
  const std::size_t at_cap = kTelemetrySidecarCap - fixed;

  TempFile exact(movie_with_second(at_cap));
  auto written = write_telemetry_sidecar(exact.path(), destination("exact").string(), kTelemetrySidecarCap);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, kTelemetrySidecarCap);
  EXPECT_EQ(fs::file_size(destination("exact")), kTelemetrySidecarCap);

  TempFile over(movie_with_second(at_cap + 1));
  auto refused = write_telemetry_sidecar(over.path(), destination("over").string(), kTelemetrySidecarCap);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Telemetry sidecar would be 26214401 bytes, above the 26214400 byte cap");
  EXPECT_FALSE(fs::exists(destination("over")));
}

// The inputs fail at different stages, from the first box to the content of the telemetry samples,
// and each must give its own message and leave the export folder empty or absent.
TEST_F(TelemetrySidecar, FailuresLeaveNoFile) {
  using fixtures::box;
  using fixtures::concat;
  const auto gpmf = devc_samples(3);
  const ByteVec no_ftyp = box("moov", fixtures::mvhd_box(1000, 1000));
  const ByteVec no_moov = concat({fixtures::default_ftyp(), box("mdat", joined(gpmf))});
  // 4089 bytes of content and the 8-byte header make a box of 4097 bytes. A regular ftyp follows
  // it, so the refusal comes from the size of the first one.
  const ByteVec huge_ftyp = concat({box("ftyp", ByteVec(4089, 0)), no_moov});
  // The samples are real GPMF but the handler says picture, so the track must be passed over
  // without regard to its content.
  const ByteVec no_telemetry =
      fixtures::mp4_bytes(telemetry_movie({telemetry_track(gpmf, {.handler = "vide"})}, 3));
  // The default handler is accepted as metadata, but the five bytes do not begin with DEVC, which
  // leads to a different message from having no such track at all.
  const ByteVec not_gpmf =
      fixtures::mp4_bytes(telemetry_movie({telemetry_track({ByteVec{1, 2, 3, 4, 5}})}, 1));
  struct Case {
    const char* name;
    ByteVec bytes;
    std::string error;
  };
  const Case cases[] = {
      {"no ftyp", no_ftyp, "No ftyp box found — not an MP4/MOV container"},
      {"ftyp of 4097 bytes", huge_ftyp, "ftyp box unreasonably large"},
      {"no moov", no_moov, "No moov box found — not an MP4/MOV container"},
      {"no metadata track", no_telemetry, "No gpmd/meta telemetry track found in container"},
      {"metadata track without DEVC", not_gpmf, "Found gpmd/meta tracks but none contain GPMF (DEVC) data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile source(c.bytes);
    auto result = write_telemetry_sidecar(source.path(), destination().string(), kTelemetrySidecarCap);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_TRUE(folder_empty());
  }
  auto missing = write_telemetry_sidecar("/no/such/clip.mp4", destination().string(), kTelemetrySidecarCap);
  // The text after the path is the system's message for a missing file.
  EXPECT_EQ(missing.error(), "Cannot open /no/such/clip.mp4: No such file or directory");
}

TEST_F(TelemetrySidecar, ChunkBeyondTheSourceEndFailsTheWriteAndRemovesTheFile) {
  // With the default options this gives three chunks of one sample each and 32-bit offsets, which
  // the patch below counts on.
  ByteVec bytes = fixtures::mp4_bytes(telemetry_movie({telemetry_track(devc_samples(3))}, 3));
  const auto moov = top_level(bytes, "moov");
  const auto tables = find_gpmf_trak_table_candidates(moov.bytes, moov.header_len);
  ASSERT_EQ(tables.size(), 1u);
  // Point the last chunk past the end of the file.
  const std::size_t moov_at = std::search(bytes.begin(), bytes.end(), moov.bytes.begin(), moov.bytes.end()) -
                              bytes.begin();
  // Skips two 4-byte entries to reach the third and last one.
  const std::size_t entry = moov_at + tables[0].offsets_table_pos + 2 * 4;
  const std::uint32_t beyond = static_cast<std::uint32_t>(bytes.size() + 100);
  // Writes the offset big-endian, as MP4 stores it: i = 0 takes the top byte (shift 24) and i = 3
  // the lowest (shift 0).
  for (int i = 0; i < 4; ++i) bytes[entry + i] = static_cast<std::uint8_t>(beyond >> (24 - 8 * i));
  TempFile source(bytes);
  auto result = write_telemetry_sidecar(source.path(), destination().string(), kTelemetrySidecarCap);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "GPMF chunk extends past end of source file");
  EXPECT_FALSE(fs::exists(destination()));
}

TEST_F(TelemetrySidecar, AFileThatFailsItsCheckIsRemoved) {
  // The first track's data only begins with DEVC when its 2-byte first
  // chunk is counted: the writer copies the second track, while the check
  // reads the first one from the source.
  const std::vector<ByteVec> split{ByteVec{'D', 'E'}, ByteVec{'V', 'C', 0, 0, 1, 2, 3, 4}};
  const auto gpmf = devc_samples(2);
  TempFile source(fixtures::mp4_bytes(telemetry_movie(
      {telemetry_track(split, {.track_id = 1}), telemetry_track(gpmf, {.track_id = 2, .handler = "gpmd"})}, 2)));
  auto result = write_telemetry_sidecar(source.path(), destination().string(), kTelemetrySidecarCap);
  ASSERT_FALSE(result);
  // The original's 10 bytes are the 2 and 8 bytes of the split track, while the sidecar's count is
  // that of the second track.
  EXPECT_EQ(result.error(), "Sidecar verification failed: GPMF bytes differ (original 10 bytes, sidecar " +
                                std::to_string(joined(gpmf).size()) + " bytes)");
  EXPECT_FALSE(fs::exists(destination()));
}

TEST_F(TelemetrySidecar, NeverWritesThroughAnExistingNameOrLink) {
  TempFile source(camera_movie(devc_samples(2), {}));
  // The link has to be in place before the writer runs, so the test makes the parent folder itself
  // here.
  fs::create_directories(destination().parent_path());
  const fs::path target = folder_.path() / "victim";
  std::ofstream(target) << "keep";
  // If the writer followed the link, it would replace the word "keep" in the target. It must fail
  // on the taken name and leave both the link and its target alone.
  fs::create_symlink(target, destination());
  auto result = write_telemetry_sidecar(source.path(), destination().string(), kTelemetrySidecarCap);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Cannot create " + destination().string() + ": File exists");
  EXPECT_EQ(read_file(target), (ByteVec{'k', 'e', 'e', 'p'}));
  EXPECT_TRUE(fs::is_symlink(destination()));
}

// The export needs nothing of the window.
class NoWindow final : public shell::AppHandle {
 public:
  void emit(std::string_view, const nlohmann::json&) override {}
  void allow_asset_file(const std::filesystem::path&) override {}
  void exit(int) override {}
};

// The command, with the user's folders moved into a test folder.
class ExportGpmfTrackCommand : public ::testing::Test {
 protected:
  // "outside" is created but named by no variable, which makes it the place for clips that must be
  // refused. The volumes root points at a folder that does not exist.
  void SetUp() override {
    for (const char* sub : {"home", "run", "data", "outside"}) fs::create_directories(folder_.path() / sub);
    env_.set("HOME", (folder_.path() / "home").string());
    env_.set("XDG_RUNTIME_DIR", (folder_.path() / "run").string());
    env_.set("XDG_DATA_HOME", (folder_.path() / "data").string());
    env_.set("SORVANE_VOLUMES_ROOT", (folder_.path() / "volumes").string());
  }
  fs::path export_folder() const { return folder_.path() / "run" / "sorvane" / "sorvane-telemetry-exports"; }
  // The file name is fixed, so a second clip in the same folder replaces the first. The stream is
  // a temporary that closes at the end of its statement, so the file is complete when the path is
  // returned.
  fs::path clip(const char* where, const ByteVec& bytes) const {
    const fs::path path = folder_.path() / where / "GX010042.MP4";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  // A missing folder counts as 0 files, so this can be asked whether or not an export got as far
  // as creating it.
  std::size_t exported_files() const {
    if (!fs::exists(export_folder())) return 0;
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(export_folder()), fs::directory_iterator()));
  }

  TempFolder folder_;
  sorvane::testing::ScopedEnv env_;
  NoWindow app_;
};

// The counter part of gpmf_<pid>_<ms>_<n>.gpmf.
std::uint64_t counter_of(const std::string& path) {
  const std::string name = fs::path(path).stem().string();
  // For gpmf_12_345_7.gpmf the stem ends in _7, and the part behind the last underscore gives 7. A
  // name that does not end in a number makes stoull throw, which fails the test.
  return std::stoull(name.substr(name.rfind('_') + 1));
}

TEST_F(ExportGpmfTrackCommand, WritesNumberedSidecarsIntoThePrivateExportFolder) {
  const auto gpmf = devc_samples(4);
  const fs::path source = clip("home", camera_movie(gpmf, {}));
  testing::LogCapture log;
  // The same clip is exported twice in a row, so only the generated name can keep the second
  // sidecar from meeting the first.
  auto first = export_gpmf_track(app_, source.string());
  auto second = export_gpmf_track(app_, source.string());
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();

  const std::string prefix = "gpmf_" + std::to_string(::getpid()) + "_";
  for (const auto* result : {&*first, &*second}) {
    const fs::path path = result->path;
    EXPECT_EQ(path.parent_path(), export_folder());
    // rfind with position 0 can match at the very start only, which makes it a test for the
    // prefix.
    EXPECT_EQ(path.filename().string().rfind(prefix, 0), 0u) << path;
    EXPECT_EQ(path.extension(), ".gpmf");
    EXPECT_EQ(fs::file_size(path), result->size_bytes);
    EXPECT_EQ(concat_gpmf_sample_bytes(result->path).value(), joined(gpmf));
    EXPECT_TRUE(log.contains("info Exported GPMF telemetry sidecar " + result->path + " (" +
                             std::to_string(result->size_bytes) + " bytes)"));
  }
  // Both exports run in one process with none in between, so their counters must be neighbours
  // even if they fall in the same millisecond.
  EXPECT_EQ(counter_of(second->path), counter_of(first->path) + 1);
  struct stat info {};
  ASSERT_EQ(::stat(export_folder().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ExportGpmfTrackCommand, RefusesPathsOutsideTheRootsAndLeavesNothingOnFailure) {
  const fs::path outside = clip("outside", camera_movie(devc_samples(2), {}));
  auto refused = export_gpmf_track(app_, outside.string());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Path is outside allowed directories: " + outside.string());
  // The path is checked before anything is created: a refused clip does not even bring the export
  // folder into being.
  EXPECT_FALSE(fs::exists(export_folder()));

  // This clip lies under HOME and passes the path check, so the failure comes later, from its
  // content. The folder may exist by then, which is why files are counted instead.
  const fs::path no_telemetry =
      clip("home", fixtures::mp4_bytes(telemetry_movie({telemetry_track(devc_samples(1), {.handler = "vide"})}, 1)));
  auto failed = export_gpmf_track(app_, no_telemetry.string());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "No gpmd/meta telemetry track found in container");
  EXPECT_EQ(exported_files(), 0u);
}

TEST(GpmfChunkPlan, FollowsTheSamplesPerChunkRows) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> sizes;
    std::vector<std::uint64_t> offsets;
    std::vector<StscPair> rows;
    std::vector<ChunkPlan> plan;
  };
  // Rows hold the first chunk they apply to, counted from 1, and the samples per chunk; plans hold
  // offset and size. With rows {1, 2} and {3, 1}, chunks 1 and 2 take two samples each (1 + 2 = 3,
  // 3 + 4 = 7) and chunk 3 takes one (5). When the sizes run out, a chunk gets what is left: 9 for
  // the first, 0 for the next.
  const Case cases[] = {
      {"two then one", {1, 2, 3, 4, 5}, {100, 200, 300}, {{1, 2}, {3, 1}}, {{100, 3}, {200, 7}, {300, 5}}},
      {"no rows: one sample each", {4, 6}, {10, 20}, {}, {{10, 4}, {20, 6}}},
      {"zero samples keep an entry of size 0", {4, 6}, {10, 20, 30}, {{1, 1}, {2, 0}, {3, 1}},
       {{10, 4}, {20, 0}, {30, 6}}},
      {"sizes run out", {9}, {10, 20}, {{1, 5}}, {{10, 9}, {20, 0}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plan_gpmf_chunks(c.sizes, c.offsets, c.rows), c.plan) << c.name;
  }
}

}  // namespace
}  // namespace sorvane::analysis
