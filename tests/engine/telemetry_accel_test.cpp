// The accelerometer averages: GPMF records read as the engine reads them,
// the 0.1 s windows, hostile telemetry, and real and generated clips
// compared with the core's own GPMF parser.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "analysis/gpmf_extraction.h"
#include "analysis/gpmf_telemetry.h"
#include "analysis/movie_header.h"
#include "fixtures/gpmf_writer.h"
#include "fixtures/jump_clip.h"
#include "fixtures/mp4_writer.h"
#include "fixtures/telemetry_track.h"
#include "gpmf_accel.h"
#include "media_fixture.h"
#include "sorvane_engine.h"

namespace sorvane::engine {
namespace {

using fixtures::ByteVec;
using fixtures::klv_nest;
using fixtures::klv_s16;

std::vector<std::vector<int16_t>> raw_samples(int n) {
  std::vector<std::vector<int16_t>> samples;
  for (int i = 0; i < n; ++i)
    samples.push_back({static_cast<int16_t>(100 * i), static_cast<int16_t>(-7 * i), 4180});
  return samples;
}

ByteVec device(std::initializer_list<std::span<const uint8_t>> stream_items) {
  return klv_nest("DEVC", klv_nest("STRM", stream_items));
}

std::vector<AccelSample> parse(const ByteVec& buffer, double time = 0, double duration = 1) {
  std::vector<AccelSample> out;
  parse_gpmf_for_accel(buffer, time, duration, out);
  return out;
}

TEST(GpmfAccel, ScaleAndTimesFollowTheBuffer) {
  const auto samples = parse(device({fixtures::klv_scal_s16(418), klv_s16("ACCL", raw_samples(40))}), 10, 1.001);
  ASSERT_EQ(samples.size(), 40u);
  EXPECT_DOUBLE_EQ(samples[0].time, 10.0);
  EXPECT_NEAR(samples[1].time, 10.025025, 1e-9);
  EXPECT_DOUBLE_EQ(samples[3].x, 300.0 / 418);
  EXPECT_DOUBLE_EQ(samples[3].y, -21.0 / 418);
  EXPECT_DOUBLE_EQ(samples[3].z, 10.0);
}

TEST(GpmfAccel, ScaleRulesAndShortRecords) {
  const auto accl = klv_s16("ACCL", raw_samples(2));
  const ByteVec scal_long = fixtures::klv("SCAL", 'l', 4, 1, std::vector<uint8_t>{0, 0, 0x01, 0xA2});
  const ByteVec scal_float = fixtures::klv_scal_f32(50.0f);
  const ByteVec scal_zero = fixtures::klv_scal_s16(0);
  struct Case {
    const char* name;
    ByteVec buffer;
    double z;  // of 4180 raw
  };
  const Case cases[] = {
      {"no SCAL", device({accl}), 4180},
      {"SCAL 418 as a 32-bit value", device({scal_long, accl}), 10},
      {"SCAL of 0 divides by 100", device({scal_zero, accl}), 41.8},
      {"a float SCAL leaves the scale", device({scal_float, accl}), 4180},
      {"SCAL after the record does not apply", device({accl, fixtures::klv_scal_s16(418)}), 4180},
  };
  for (const auto& c : cases) {
    const auto samples = parse(c.buffer);
    ASSERT_EQ(samples.size(), 2u) << c.name;
    EXPECT_DOUBLE_EQ(samples[1].z, c.z) << c.name;
  }
  // Structures under 6 bytes hold no sample; a record running past its
  // container yields only what fits.
  EXPECT_TRUE(parse(device({fixtures::klv("ACCL", 's', 4, 3, ByteVec(12, 1))})).empty());
  ByteVec truncated = device({klv_s16("ACCL", raw_samples(5))});
  truncated.resize(truncated.size() - 16);
  EXPECT_EQ(parse(truncated).size(), 2u);
}

// `depth` container headers, each holding the rest, around `inner`: written
// front to back in one pass, since wrapping item by item costs depth² copies.
ByteVec nested_in_containers(const ByteVec& inner, int depth) {
  ByteVec bytes;
  for (int level = 0; level < depth; ++level) {
    const size_t rest = static_cast<size_t>(depth - level - 1) * 8 + inner.size();
    bytes.insert(bytes.end(), {'D', 'E', 'V', 'C', 0, 1, static_cast<uint8_t>(rest >> 8), static_cast<uint8_t>(rest)});
  }
  bytes.insert(bytes.end(), inner.begin(), inner.end());
  return bytes;
}

TEST(GpmfAccel, DeepNestingIsNotEntered) {
  // The samples 8,000 levels down are never reached.
  EXPECT_TRUE(parse(nested_in_containers(klv_s16("ACCL", raw_samples(3)), 8000)).empty());
  ByteVec shallow = klv_s16("ACCL", raw_samples(3));
  for (int depth = 0; depth < kMaxGpmfNestDepth; ++depth) shallow = klv_nest("STRM", shallow);
  EXPECT_EQ(parse(shallow).size(), 3u);
}

std::vector<AccelSample> at_times(std::initializer_list<double> times) {
  std::vector<AccelSample> samples;
  double x = 1;
  for (double t : times) samples.push_back({t, x++, 0, 0});
  return samples;
}

TEST(AccelWindows, AverageEachTenthOfASecondThatHoldsSamples) {
  struct Case {
    const char* name;
    std::vector<AccelSample> samples;
    std::string json;
  };
  const Case cases[] = {
      {"two windows", at_times({0.0, 0.05, 0.12}),
       R"([{"accel_magnitude":1.5,"accel_x":1.5,"accel_y":0.0,"accel_z":0.0,"timestamp":0.05},)"
       R"({"accel_magnitude":3.0,"accel_x":3.0,"accel_y":0.0,"accel_z":0.0,"timestamp":0.15}])"},
      {"a last sample on a window's end belongs to none", at_times({0.0, 0.1}),
       R"([{"accel_magnitude":1.0,"accel_x":1.0,"accel_y":0.0,"accel_z":0.0,"timestamp":0.05}])"},
      {"empty windows are skipped", at_times({5.0, 5.53}),
       R"([{"accel_magnitude":1.0,"accel_x":1.0,"accel_y":0.0,"accel_z":0.0,"timestamp":5.05},)"
       R"({"accel_magnitude":2.0,"accel_x":2.0,"accel_y":0.0,"accel_z":0.0,"timestamp":5.55}])"},
      {"one time only", at_times({2.0, 2.0}), "[]"},
      {"last before first", at_times({3.0, 1.0}), "[]"},
      // A crafted far-off time ends the walk instead of stepping to it.
      {"far-off last time", at_times({0.0, 1e300}),
       R"([{"accel_magnitude":1.0,"accel_x":1.0,"accel_y":0.0,"accel_z":0.0,"timestamp":0.05}])"},
  };
  for (const auto& c : cases) EXPECT_EQ(accel_windows_json(c.samples), c.json) << c.name;
}

struct EngineText {
  std::optional<nlohmann::json> json;
  std::string printed;
};

EngineText engine_accel(const std::string& path) {
  ::testing::internal::CaptureStdout();
  char* text = native_extract_gpmf_accel(path.c_str());
  EngineText result{std::nullopt, ::testing::internal::GetCapturedStdout()};
  if (text != nullptr) result.json = nlohmann::json::parse(text);
  native_free_string(text);
  return result;
}

// The core parser's accelerometer samples of a clip, timed by its own rule.
std::vector<analysis::VectorSample> core_accel(const std::string& path) {
  const auto bytes = analysis::extract_gpmf_binary(path);
  const auto duration = analysis::read_mvhd_duration_seconds(path);
  if (!bytes || !duration) return {};
  return analysis::parse_gpmf_telemetry(*bytes, *duration).accel;
}

double core_mean(const std::vector<analysis::VectorSample>& samples, size_t axis, double from, double to) {
  double sum = 0;
  int n = 0;
  for (const auto& s : samples) {
    if (s.time >= from && s.time < to) {
      sum += s.values[axis];
      ++n;
    }
  }
  return n > 0 ? sum / n : NAN;
}

TEST(TelemetryAccel, GeneratedJumpClipMatchesTheCoreParser) {
  const std::string path = test::scratch_folder("telemetry_accel_jump") + "/jump.mp4";
  fixtures::MotionProfile profile;
  profile.hold(2, {9.81, 0.3, 0.1, 0.0}).ramp(1, {2.0, 0.6, 1.5, 60}).hold(1, {2.0, 0.6, 1.5, 60});
  fixtures::write_jump_clip(path, profile);
  const auto engine = engine_accel(path);
  ASSERT_TRUE(engine.json) << engine.printed;
  EXPECT_NE(engine.printed.find("[GPMF] Found gpmd track: mediaType=meta, trackID=3"), std::string::npos)
      << engine.printed;
  const auto core = core_accel(path);
  ASSERT_FALSE(core.empty());
  // One sample a second-slice apart in both readings: every window holds
  // the same samples, so the averages agree to their rounding.
  ASSERT_GE(engine.json->size(), 39u);
  for (const auto& window : *engine.json) {
    // Window k takes the samples left before its end, k × 0.1 + 0.1, as
    // the engine counts it (so 1.3 falls in the window that ends at 1.3 + ε).
    const long k = std::lround((window["timestamp"].get<double>() - 0.05) / 0.1);
    const double from = k == 0 ? -1.0 : (k - 1) * 0.1 + 0.1, to = k * 0.1 + 0.1;
    for (size_t axis = 0; axis < 3; ++axis) {
      const char* key = axis == 0 ? "accel_x" : axis == 1 ? "accel_y" : "accel_z";
      EXPECT_NEAR(window[key].get<double>(), core_mean(core, axis, from, to), 0.0051) << key << " in window " << k;
    }
  }
}

TEST(TelemetryAccel, RealCameraClipAgreesWithTheCoreParser) {
  const std::string karma = std::string(SORVANE_SHARED_FIXTURES) + "/gpmf/karma.mp4";
  if (!std::filesystem::exists(karma)) GTEST_SKIP() << "no shared camera samples at " << karma;
  const auto engine = engine_accel(karma);
  ASSERT_TRUE(engine.json) << engine.printed;
  const auto core = core_accel(karma);
  ASSERT_FALSE(core.empty());
  // The camera's buffers last 1.001 s while the core spreads them evenly
  // over the movie, so single windows shift slightly; the averages agree.
  // Every tenth of a second of the 12.08 s clip that holds telemetry has its window.
  const double last = core.back().time;
  EXPECT_GE(static_cast<double>(engine.json->size()), last / 0.1 - 3);
  EXPECT_LE(static_cast<double>(engine.json->size()), 12.08 / 0.1 + 1);
  for (size_t axis = 0; axis < 3; ++axis) {
    const char* key = axis == 0 ? "accel_x" : axis == 1 ? "accel_y" : "accel_z";
    double sum = 0;
    for (const auto& window : *engine.json) sum += window[key].get<double>();
    EXPECT_NEAR(sum / engine.json->size(), core_mean(core, axis, 0, last + 1), 0.05) << key;
  }
  const auto& first = engine.json->front();
  EXPECT_EQ(first["timestamp"].get<double>(), 0.05);
  EXPECT_NEAR(first["accel_magnitude"].get<double>(), 9.8, 1.5);
}

TEST(TelemetryAccel, ClipsWithoutUsableTelemetryGiveNull) {
  const std::string plain = test::clip(test::ClipSpec{.seconds = 2});
  const auto none = engine_accel(plain);
  EXPECT_FALSE(none.json);
  EXPECT_EQ(none.printed, "[GPMF] No gpmd track found. Available tracks: vide(id=1), soun(id=2)\n");

  const std::string no_accl = test::scratch_folder("telemetry_accel_no_accl") + "/gyro_only.mp4";
  const ByteVec gyro_only = device({klv_s16("GYRO", raw_samples(10))});
  fixtures::write_mp4_file(fixtures::telemetry_movie({fixtures::telemetry_track({gyro_only, gyro_only})}, 2),
                           no_accl);
  const auto gyro = engine_accel(no_accl);
  EXPECT_FALSE(gyro.json);
  EXPECT_NE(gyro.printed.find("[GPMF] Found gpmd track"), std::string::npos) << gyro.printed;

  EXPECT_FALSE(engine_accel("/no/such/clip.mp4").json);
  EXPECT_EQ(native_extract_gpmf_accel(nullptr), nullptr);
}

}  // namespace
}  // namespace sorvane::engine
