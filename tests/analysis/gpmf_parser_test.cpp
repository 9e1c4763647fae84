// Parsing GPMF bytes into telemetry: times, scales, streams and damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/gpmf_klv.h"
#include "analysis/gpmf_telemetry.h"
#include "fixtures/gpmf_writer.h"
#include "fixtures/mp4_boxes.h"
#include "log_capture.h"

namespace sorvane::analysis {
namespace {

using fixtures::ByteVec;
using fixtures::concat;
using fixtures::klv;
using fixtures::klv_f32;
using fixtures::klv_nest;
using fixtures::klv_s16;
using fixtures::klv_scal_s16;
using fixtures::klv_string;

// Wraps the joined streams in one DEVC item. An empty list still gives a block, which the timing
// test uses as a device that takes up time but holds no samples.
ByteVec device(std::initializer_list<std::span<const std::uint8_t>> streams) {
  return klv_nest("DEVC", concat(streams));
}
ByteVec stream(std::initializer_list<std::span<const std::uint8_t>> items) {
  return klv_nest("STRM", concat(items));
}

// Keeps only the times, so a test can compare a whole stream in one exact check. The expected
// times are therefore values that a double holds exactly, such as 6.25.
std::vector<double> times(const std::vector<VectorSample>& samples) {
  std::vector<double> t;
  for (const auto& s : samples) t.push_back(s.time);
  return t;
}

// Ten seconds over two blocks gives 5 s each, and the empty first block still uses up its share.
// The second block's four samples start at 5.0 and lie 5 / 4 = 1.25 s apart. With a duration of 0
// every slice has no length, so all times collapse to 0.
TEST(GpmfParser, EachDeviceBlockOwnsAnEqualTimeSlice) {
  const ByteVec accl = klv_s16("ACCL", {{0, 0, 418}, {0, 0, 836}, {0, 0, 418}, {0, 0, 418}});
  const ByteVec bytes = concat({device({}), device({stream({klv_scal_s16(418), accl})})});
  auto t = parse_gpmf_telemetry(bytes, 10.0);
  EXPECT_EQ(times(t.accel), (std::vector<double>{5.0, 6.25, 7.5, 8.75}));
  EXPECT_EQ(t.accel[1].values, (std::vector<double>{0.0, 0.0, 2.0}));
  auto zero = parse_gpmf_telemetry(bytes, 0.0);
  EXPECT_EQ(times(zero.accel), (std::vector<double>{0, 0, 0, 0}));
}

TEST(GpmfParser, SampleTimesFromTheTrackPlaceEachDeviceBlock) {
  const ByteVec accl = klv_s16("ACCL", {{0, 0, 418}, {0, 0, 418}});
  const ByteVec one = device({stream({klv_scal_s16(418), accl})});
  // Three blocks in two track samples: the second sample holds two blocks,
  // which share its time. The clip's duration no longer matters.
  const ByteVec bytes = concat({one, one, one});
  // Each entry pairs the byte offset where a track sample begins with its start time and length.
  // The second entry covers two blocks, so its 2 s split into 1 s per block and 0.5 s per reading:
  // 30.0, 30.5, then 31.0, 31.5.
  const std::vector<TimedBlock> blocks{{0, {0.0, 1.0}}, {one.size(), {30.0, 2.0}}};
  auto t = parse_gpmf_telemetry(bytes, 100.0, blocks);
  EXPECT_EQ(times(t.accel), (std::vector<double>{0.0, 0.5, 30.0, 30.5, 31.0, 31.5}));

  // A sample per block, the last recording cut short of the clip's end.
  const std::vector<TimedBlock> per_block{{0, {0, 1}}, {one.size(), {1, 1}}, {2 * one.size(), {2, 1}}};
  // The 5.0 s passed here must have no effect: equal slices of it would put the second block at
  // about 1.67 s instead of 1.
  EXPECT_EQ(times(parse_gpmf_telemetry(bytes, 5.0, per_block).accel),
            (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5}));
  // Without times, the equal slices of the duration as before.
  EXPECT_EQ(times(parse_gpmf_telemetry(bytes, 6.0).accel), (std::vector<double>{0, 1, 2, 3, 4, 5}));
}

TEST(GpmfParser, AccelerometerScaleByScalOrDetection) {
  struct Case {
    const char* name;
    ByteVec scal;  // empty: no SCAL item
    std::vector<std::int16_t> first;
    double scale;
    // Empty means the log is not checked for this case.
    std::string log;
  };
  // Detection divides the first sample's magnitude by 9.81. 4100 gives about 417.94, close to 418
  // but distinguishable from it, so the check shows whether SCAL or detection supplied the scale.
  // A magnitude of 100 would give about 10.2, which is refused in favour of 417.
  const Case cases[] = {
      {"SCAL 418", klv_scal_s16(418), {0, 0, 4100}, 418.0, "info ACCL: using SCAL=418"},
      {"negative SCAL is used", klv_scal_s16(-500), {0, 0, 4100}, -500.0,
       "info ACCL: using SCAL=-500"},
      {"SCAL 1 detects", klv_scal_s16(1), {0, 0, 4100}, 4100 / 9.81,
       "info ACCL: auto-detected scale=417.94087665647294 from first sample (raw_mag=4100)"},
      {"no SCAL detects", {}, {0, 0, 4100}, 4100 / 9.81, ""},
      {"SCAL above 1000 detects", klv_scal_s16(4096), {0, 0, 4100}, 4100 / 9.81, ""},
      {"implausible magnitude", klv_scal_s16(0), {0, 0, 100}, 417.0,
       "warning ACCL: using fallback scale=417 (raw_mag=100)"},
  };
  for (const auto& c : cases) {
    testing::LogCapture log;
    const ByteVec accl = klv_s16("ACCL", {c.first, {0, 0, 836}});
    auto t = parse_gpmf_telemetry(device({stream({c.scal, accl})}), 1.0);
    ASSERT_TRUE(t.accel_scale.has_value()) << c.name;
    EXPECT_DOUBLE_EQ(*t.accel_scale, c.scale) << c.name;
    ASSERT_EQ(t.accel.size(), 2u) << c.name;
    // The second sample proves that the chosen scale applies to the whole item, sign included:
    // with SCAL -500, 836 becomes -1.672.
    EXPECT_DOUBLE_EQ(t.accel[1].values[2], 836 / c.scale) << c.name;
    if (!c.log.empty()) {
      EXPECT_TRUE(log.contains(c.log)) << c.name;
    }
  }
}

TEST(GpmfParser, FallbackWithoutSamplesToDetectFrom) {
  testing::LogCapture log;
  // A three-axis 16-bit sample needs six bytes, so five hold no complete one. A scale of 1 asks
  // for detection, which then has nothing to measure.
  EXPECT_EQ(normalize_accel_scale(1.0, ByteVec{0, 0, 0, 0, 0}), 417.0);
  EXPECT_TRUE(log.contains("warning ACCL: using fallback scale=417 (no samples to auto-detect)"));
  EXPECT_EQ(normalize_accel_scale(std::numeric_limits<double>::quiet_NaN(), ByteVec{}), 417.0);
}

// Float readings pass through undivided, yet the stream's SCAL is still reported as the
// accelerometer scale.
TEST(GpmfParser, FloatAccelerometerIsNotScaledButKeepsItsScale) {
  const ByteVec accl = klv_f32("ACCL", {{1.5f, -2.0f, 9.75f}});
  auto t = parse_gpmf_telemetry(device({stream({klv_scal_s16(418), accl})}), 1.0);
  ASSERT_EQ(t.accel.size(), 1u);
  EXPECT_EQ(t.accel[0].values, (std::vector<double>{1.5, -2.0, 9.75}));
  EXPECT_EQ(t.accel_scale, 418.0);
}

// Uses GYRO because an accelerometer scale goes through plausibility checks: 50'000 would be
// replaced by a detected value there, hiding how SCAL itself was read.
TEST(GpmfParser, ScalTypesAndZeroScale) {
  struct Case {
    const char* name;
    ByteVec scal;
    double divisor;
  };
  fixtures::ByteWriter l, big_l, u16;
  l.i32(-20);
  big_l.u32(40);
  // Above the signed 16-bit maximum of 32'767; read as signed it would come out as -15'536.
  u16.u16(50'000);
  const Case cases[] = {
      {"zero divides by 1", klv_scal_s16(0), 1.0},
      {"l", klv("SCAL", 'l', 4, 1, l.data()), -20.0},
      {"L", klv("SCAL", 'L', 4, 1, big_l.data()), 40.0},
      {"S", klv("SCAL", 'S', 2, 1, u16.data()), 50'000.0},
      {"f", fixtures::klv_scal_f32(2.5f), 2.5},
      {"first of several", klv_s16("SCAL", {{10}, {20}, {30}}), 10.0},
      {"unknown type keeps 1", klv("SCAL", 'B', 1, 1, ByteVec{7}), 1.0},
      {"too short keeps 1", klv("SCAL", 'l', 2, 1, ByteVec{0, 9}), 1.0},
  };
  for (const auto& c : cases) {
    auto t = parse_gpmf_telemetry(device({stream({c.scal, klv_s16("GYRO", {{100, -200, 300}})})}), 1.0);
    ASSERT_EQ(t.gyro.size(), 1u) << c.name;
    EXPECT_EQ(t.gyro[0].values, (std::vector<double>{100 / c.divisor, -200 / c.divisor, 300 / c.divisor}))
        << c.name;
  }
}

// Times follow a sample's position in the raw item, not among the survivors. Four samples over 4 s
// lie 1 s apart, so dropping the second leaves a gap at 1.0 and does not shift the later ones.
TEST(GpmfParser, NonFiniteSamplesAreDroppedAndNeighboursKeepTheirTimes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ByteVec grav = klv_f32("GRAV", {{0, 1, 0}, {nan, 1, 0}, {0, 0, 1}, {0, 1, 1}});
  auto t = parse_gpmf_telemetry(device({stream({grav})}), 4.0);
  EXPECT_EQ(times(t.gravity), (std::vector<double>{0.0, 2.0, 3.0}));
}

TEST(GpmfParser, StreamNamesAndSensorKinds) {
  const ByteVec bytes = device({
      stream({klv_string("STNM", "Accelerometer"), klv_scal_s16(418), klv_s16("ACCL", {{1, 2, 3}})}),
      stream({klv_scal_s16(10), klv_s16("GYRO", {{1, 2, 3}})}),
      stream({klv_string("STNM", std::string("\0\0Gravity\0", 10)), klv_s16("GRAV", {{1, 2, 3}})}),
      stream({klv_s16("CORI", {{1, 2, 3, 4}}), klv_s16("IORI", {{1, 2, 3, 4}})}),
      stream({klv_string("STNM", "bad \xFF name"), klv_s16("CORI", {{5, 6, 7, 8}})}),
      stream({klv_string("STNM", "no sensor")}),
  });
  auto t = parse_gpmf_telemetry(bytes, 1.0);
  // An entry is the sensor key, plus a colon and the STNM text if there is one. NUL bytes around
  // the text are stripped, an invalid UTF-8 byte becomes U+FFFD, and a stream without sensor data
  // adds no entry.
  EXPECT_EQ(t.stream_names,
            (std::set<std::string>{"ACCL:Accelerometer", "CORI:bad \xEF\xBF\xBD name", "GRAV:Gravity",
                                   "GYRO", "IORI"}));
  EXPECT_EQ(t.accel.size(), 1u);
  EXPECT_EQ(t.gyro.size(), 1u);
  EXPECT_EQ(t.gravity.size(), 1u);
  EXPECT_EQ(t.cori.size(), 1u);  // the IORI stream's CORI item was replaced by IORI
  EXPECT_EQ(t.iori.size(), 1u);
}

TEST(GpmfParser, DamagedAndUnusualInput) {
  const ByteVec accl = klv_s16("ACCL", {{418, 0, 0}, {418, 0, 0}, {418, 0, 0}});
  ByteVec cut = device({stream({klv_scal_s16(418), accl})});
  // The enclosing DEVC and STRM headers still state their full lengths, so they overrun the data
  // as well; the two whole samples must be read regardless.
  cut.resize(cut.size() - 4);  // the last sample no longer fits
  ByteVec unknown_type = device({stream({klv("ACCL", 'L', 12, 1, ByteVec(12, 1))})});
  ByteVec padded = concat({device({stream({klv_scal_s16(418), accl})}), ByteVec(64, 0),
                           device({stream({klv_scal_s16(418), accl})})});
  // The inner STRM sits where sensor items are expected, so its ACCL must stay unseen.
  const ByteVec nested_deeper =
      device({stream({klv_nest("STRM", klv_s16("ACCL", {{1, 1, 1}}))})});

  struct Case {
    const char* name;
    ByteVec bytes;
    std::size_t accel;
    // True once an ACCL item is reached, even if none of its samples can be decoded.
    bool has_scale;
  };
  // In the padded case the second device lies behind the zeros, hence 3 samples and not 6. The
  // header-only case claims 1 x 65'535 bytes of payload and has none.
  const Case cases[] = {
      {"empty", {}, 0, false},
      {"no DEVC", klv_s16("ACCL", {{1, 2, 3}}), 0, false},
      {"truncated item", cut, 2, true},
      {"unknown sample type", unknown_type, 0, true},
      {"zero padding ends the walk", padded, 3, true},
      {"nothing below a stream is opened", nested_deeper, 0, false},
      {"header only", ByteVec{'D', 'E', 'V', 'C', 0, 1, 0xFF, 0xFF}, 0, false},
  };
  for (const auto& c : cases) {
    auto t = parse_gpmf_telemetry(c.bytes, 3.0);
    EXPECT_EQ(t.accel.size(), c.accel) << c.name;
    EXPECT_EQ(t.accel_scale.has_value(), c.has_scale) << c.name;
  }
}

TEST(KlvCursor, KeepsEndReasonsApart) {
  const ByteVec item = klv_s16("ACCL", {{1, 2, 3}});
  const auto walk_end = [](const ByteVec& bytes) {
    KlvCursor cursor(bytes);
    // The reason is read only after next() has returned nothing, when the walk is over.
    while (cursor.next()) {
    }
    return cursor.end();
  };
  EXPECT_EQ(walk_end(item), KlvWalkEnd::kExhausted);
  EXPECT_EQ(walk_end(concat({item, ByteVec(8, 0)})), KlvWalkEnd::kPadding);
  EXPECT_EQ(walk_end(ByteVec(item.begin(), item.end() - 4)), KlvWalkEnd::kTruncated);

  // Only kMaxNestDepth levels open: top, device, stream.
  const ByteVec nested = klv_nest("DEVC", klv_nest("STRM", klv_nest("XXXX", item)));
  KlvCursor top(nested);
  auto devc = top.next();
  auto level2 = top.enter(*devc);
  auto strm = level2->next();
  auto level3 = level2->enter(*strm);
  ASSERT_TRUE(level3.has_value());
  auto inner = level3->next();
  // The XXXX item is itself a nest, so it is the depth limit that refuses it, not its content.
  EXPECT_FALSE(level3->enter(*inner).has_value());
}

TEST(SanitizeTelemetry, KeepsFiniteSamplesSortedStably) {
  const double inf = std::numeric_limits<double>::infinity();
  GpmfTelemetry raw;
  raw.accel_scale = 418;
  raw.stream_names = {"ACCL"};
  // Dropped are the sample without values, the one with an infinite value and the one with an
  // infinite time. Equal times keep their input order: {2} before {5} at 1.0, {1} before {3} at
  // 2.0.
  raw.accel = {{{1}, 2.0}, {{2}, 1.0}, {{3}, 2.0}, {{}, 0.5}, {{inf}, 0.1}, {{4}, inf}, {{5}, 1.0}};
  raw.iori = {{{1, 2}, std::nan("")}, {{1, 2}, 0.0}};
  auto clean = sanitize_detection_telemetry(raw);
  EXPECT_EQ(clean.accel, (std::vector<VectorSample>{{{2}, 1.0}, {{5}, 1.0}, {{1}, 2.0}, {{3}, 2.0}}));
  EXPECT_EQ(clean.iori, (std::vector<VectorSample>{{{1, 2}, 0.0}}));
  EXPECT_EQ(clean.accel_scale, 418.0);
  EXPECT_EQ(clean.stream_names, raw.stream_names);
}

}  // namespace
}  // namespace sorvane::analysis
