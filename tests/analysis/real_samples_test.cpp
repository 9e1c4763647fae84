// Real camera telemetry (read-only shared samples) and generated decodable
// clips, checked against what ffmpeg pulls out of the same files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "analysis/gpmf_extraction.h"
#include "analysis/gpmf_telemetry.h"
#include "analysis/movie_header.h"
#include "fixtures/jump_clip.h"
#include "fixtures/run_process.h"
#include "shared_fixtures.h"

namespace sorvane::analysis {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty vector, not as an error.
std::vector<std::uint8_t> read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ScratchDir {
 public:
  ScratchDir() {
    // mkdtemp writes the unique suffix over the six X characters in place, so the pattern has to
    // be a writable string and not a literal.
    std::string pattern = (fs::temp_directory_path() / "sorvane-media-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  // Removes the directory with whatever the test left in it, so paths built with operator/ are
  // valid only while this object lives.
  ~ScratchDir() { fs::remove_all(path_); }
  fs::path operator/(const char* name) const { return path_ / name; }

 private:
  fs::path path_;
};

// The bytes ffmpeg copies out of data stream `map` (e.g. "0:d:0").
std::vector<std::uint8_t> ffmpeg_data_stream(const fs::path& clip, const std::string& map,
                                             const fs::path& out) {
  // With -c copy and -f data, ffmpeg writes the packets unchanged and without a container, which
  // makes the file comparable byte for byte with the extracted telemetry. -y lets a second call
  // reuse the same output path.
  fixtures::run_process({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", clip.string(), "-map", map,
                         "-c", "copy", "-f", "data", out.string()});
  return read_all(out);
}

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body. Inside
// a loop it ends the whole test at the first missing sample, not just that case.
#define REQUIRE_SAMPLE(path)                                                \
  if (!fs::exists(path)) GTEST_SKIP() << "camera sample missing: " << path

TEST(RealCameraSamples, RawPayloadsParseWithTheirStreams) {
  // Stream names are expected as the four-character code, a colon and the name stored in the
  // payload; being a set, the order of the streams does not matter.
  const std::set<std::string> long_names{"ACCL:Accelerometer (up/down, right/left, forward/back)",
                                         "GYRO:Gyroscope (z,x,y)"};
  struct Case {
    const char* file;
    std::size_t accel, gyro;
    double scale;
    std::set<std::string> names;
  };
  const Case cases[] = {
      {"hero5.raw", 199, 399, 418, long_names},
      {"hero6.raw", 204, 204, 418, long_names},
      {"hero6+ble.raw", 198, 198, 418, {"ACCL:Accelerometer", "GYRO:Gyroscope"}},
      {"karma.raw", 196, 392, 418, long_names},
      {"Fusion.raw", 197, 3300, 417, long_names},
  };
  for (const auto& c : cases) {
    const fs::path path = testing::gpmf_sample(c.file);
    REQUIRE_SAMPLE(path);
    // A raw payload carries no movie header, so a duration has to be supplied. The checks below
    // look at counts, scale, names and magnitudes, none of which are sample times.
    auto t = parse_gpmf_telemetry(read_all(path), 10.0);
    EXPECT_EQ(t.accel.size(), c.accel) << c.file;
    EXPECT_EQ(t.gyro.size(), c.gyro) << c.file;
    EXPECT_EQ(t.accel_scale, c.scale) << c.file;
    EXPECT_EQ(t.stream_names, c.names) << c.file;
    EXPECT_TRUE(t.gravity.empty() && t.cori.empty() && t.iori.empty()) << c.file;
    // A camera at rest or flying level reads about 1 g.
    const auto& v = t.accel.front().values;
    // The sum of squares does not depend on how the camera was held. The tolerance accepts 6.81 to
    // 12.81 m/s², enough to catch a scale factor that was not applied.
    EXPECT_NEAR(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 9.81, 3.0) << c.file;
  }
}

TEST(RealCameraSamples, KarmaClipExtractsWhatFfmpegReadsAndParses) {
  const fs::path clip = testing::gpmf_sample("karma.mp4");
  REQUIRE_SAMPLE(clip);
  ScratchDir dir;
  auto bytes = extract_gpmf_binary(clip.string());
  ASSERT_TRUE(bytes.has_value());
  // The clip's data streams are tmcd, gpmd and fdsc; the telemetry is the second.
  EXPECT_EQ(*bytes, ffmpeg_data_stream(clip, "0:d:1", dir / "gpmd.bin"));

  // A header that cannot be read becomes 0 and fails the duration check below.
  const double duration = read_mvhd_duration_seconds(clip.string()).value_or(0);
  EXPECT_NEAR(duration, 12.08, 0.01);
  auto t = parse_gpmf_telemetry(*bytes, duration);
  EXPECT_EQ(t.accel.size(), 2397u);
  EXPECT_EQ(t.gyro.size(), 4795u);
  // Without a time table the parser spreads the duration evenly over the blocks: 12.08 s / 13 is
  // about 0.929 s each. The last sample must therefore fall in the final slice, from about 11.15 s
  // up to but not including the end.
  const double slice = duration / 13;  // 13 one-second DEVC blocks
  EXPECT_EQ(t.accel.front().time, 0.0);
  EXPECT_GE(t.accel.back().time, 12 * slice);
  EXPECT_LT(t.accel.back().time, duration);

  // The camera's own time table: one sample per block, back to back from 0,
  // ending with the recording.
  auto track = extract_gpmf_track(clip.string());
  ASSERT_TRUE(track.has_value());
  EXPECT_EQ(track->bytes, *bytes);
  ASSERT_EQ(track->blocks.size(), 13u);
  EXPECT_EQ(track->blocks.front().byte_offset, 0u);
  EXPECT_EQ(track->blocks.front().time.start, 0.0);
  // Offsets must rise strictly, and each block must start where the one before it ends, so the
  // table has neither gaps nor overlaps.
  for (std::size_t i = 1; i < track->blocks.size(); ++i) {
    const auto& before = track->blocks[i - 1];
    EXPECT_GT(track->blocks[i].byte_offset, before.byte_offset);
    EXPECT_NEAR(track->blocks[i].time.start, before.time.start + before.time.duration, 1e-9);
  }
  const double end = track->blocks.back().time.start + track->blocks.back().time.duration;
  // The track need not end exactly with the movie header's duration; the tolerance leaves room for
  // a little more than one block of about a second.
  EXPECT_NEAR(end, duration, 1.1);
  // Passing the block table changes where the times come from but must not change how many samples
  // are decoded.
  auto timed = parse_gpmf_telemetry(track->bytes, duration, track->blocks);
  EXPECT_EQ(timed.accel.size(), t.accel.size());
  EXPECT_LT(timed.accel.back().time, end);
}

TEST(GeneratedClips, DecodableJumpClipCarriesTheScriptedTelemetry) {
  ScratchDir dir;
  fixtures::MotionProfile profile;
  // The script lasts 4 + 2 + 2 = 8 s. At 200 motion samples per second, index 200 is at 1 s in the
  // first hold and index 1400 is at 7 s in the last one, both clear of the ramp.
  profile.hold(4, {9.81, 0.0, 0.0, 0.0}).ramp(2, {2.0, 0.0, 3.0, 45.0}).hold(2, {2.0, 0.0, 3.0, 45.0});
  struct Case {
    const char* name;
    fixtures::ClipOptions options;
  };
  // The second layout combines the index before the media data, 64-bit chunk offsets and several
  // samples per chunk, so extraction has to follow the tables and cannot rely on the default
  // arrangement. It also adds the optional IORI stream.
  fixtures::ClipOptions chunked;
  chunked.layout.moov_first = true;
  chunked.telemetry_track.co64 = true;
  chunked.telemetry_track.samples_per_chunk = 3;
  chunked.telemetry.iori = true;
  const Case cases[] = {{"camera layout", {}}, {"moov first, co64, 3 per chunk", chunked}};
  for (const auto& c : cases) {
    // Both cases write to the same path, so the second clip replaces the first.
    const fs::path clip = dir / "clip.mp4";
    fixtures::write_jump_clip(clip.string(), profile, c.options);
    // Decodes the clip and discards the output; this exercises the file as a playable movie, not
    // just as a telemetry container.
    fixtures::run_process({"ffmpeg", "-nostdin", "-v", "error", "-i", clip.string(), "-f", "null", "-"});
    auto bytes = extract_gpmf_binary(clip.string());
    ASSERT_TRUE(bytes.has_value()) << c.name;
    // Telemetry is the first data stream in a generated clip, whereas in the karma clip it is the
    // second.
    EXPECT_EQ(*bytes, ffmpeg_data_stream(clip, "0:d:0", dir / "gpmd.bin")) << c.name;

    const double duration = read_mvhd_duration_seconds(clip.string()).value_or(0);
    EXPECT_NEAR(duration, 8.0, 0.1) << c.name;
    // Uses the scripted 8.0 s, not the header's duration, which may be off by up to 0.1 s. That is
    // what lets sample 1000 land exactly on 1000 / 200 = 5.0 s below.
    auto t = parse_gpmf_telemetry(*bytes, 8.0);
    ASSERT_EQ(t.accel.size(), 8u * 200) << c.name;
    EXPECT_EQ(t.gyro.size(), 8u * 200) << c.name;
    EXPECT_EQ(t.cori.size(), 8u * 30) << c.name;
    EXPECT_EQ(t.iori.size(), c.options.telemetry.iori ? 8u * 30 : 0u) << c.name;
    EXPECT_EQ(t.accel_scale, 418.0) << c.name;
    EXPECT_DOUBLE_EQ(t.accel[1000].time, 5.0) << c.name;
    const auto magnitude = [](const VectorSample& s) {
      return std::hypot(s.values[0], s.values[1], s.values[2]);
    };
    EXPECT_NEAR(magnitude(t.accel[200]), 9.81, 0.01) << c.name;   // on the ground
    EXPECT_NEAR(magnitude(t.accel[1400]), 2.0, 0.01) << c.name;   // low G
    EXPECT_NEAR(magnitude(t.gyro[1400]), 3.0, 0.01) << c.name;    // turning at 3 rad/s
    EXPECT_NEAR(magnitude(t.gyro[200]), 0.0, 0.01) << c.name;
  }
}

}  // namespace
}  // namespace sorvane::analysis
