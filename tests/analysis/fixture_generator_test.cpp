// The fixture generator as the jump-detection tests use it: scripted
// profiles, telemetry that follows them, and files beyond 4 GiB.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "analysis/gpmf_extraction.h"
#include "analysis/gpmf_telemetry.h"
#include "fixtures/gpmf_writer.h"
#include "fixtures/script_reader.h"
#include "fixtures/telemetry_synth.h"
#include "fixtures/telemetry_track.h"
#include "temp_file.h"

namespace sorvane::analysis {
namespace {

using fixtures::ByteVec;

// Payloads are joined without separators, the form in which the parser and the extraction handle a
// whole track.
ByteVec joined(const std::vector<ByteVec>& parts) {
  ByteVec all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Mean accelerometer magnitude over [from, to).
double mean_accel(const GpmfTelemetry& t, double from, double to) {
  double sum = 0;
  int n = 0;
  for (const auto& s : t.accel) {
    if (s.time >= from && s.time < to) {
      sum += std::hypot(s.values[0], s.values[1], s.values[2]);
      ++n;
    }
  }
  // NAN makes every later comparison fail, so an interval without samples cannot pass as a low
  // mean.
  return n ? sum / n : NAN;
}

TEST(MotionProfile, HoldsAndRampsBetweenPoints) {
  fixtures::MotionProfile p;
  // At 3.0 s the ramp is half done, so each value is the mean of its ends: (9.81 + 1.81) / 2 =
  // 5.81. Past the end the last point holds.
  p.hold(2, {9.81, 0.1, 0, 0}).ramp(2, {1.81, 0.5, 4, 90});
  EXPECT_EQ(p.duration(), 4.0);
  EXPECT_EQ(p.at(1.0).accel_magnitude, 9.81);
  const auto mid = p.at(3.0);
  EXPECT_DOUBLE_EQ(mid.accel_magnitude, 5.81);
  EXPECT_DOUBLE_EQ(mid.angular_rate, 2.0);
  EXPECT_DOUBLE_EQ(mid.pitch_deg, 45.0);
  EXPECT_EQ(p.at(99).pitch_deg, 90.0);

  // The same profile as text, with a comment line, an empty line and a trailing comment that the
  // reader must skip.
  std::istringstream script("# plane\nhold 2 9.81 0.1 0 0\n\nramp 2 1.81 0.5 4 90  # exit\n");
  EXPECT_DOUBLE_EQ(fixtures::read_motion_script(script).at(3.0).accel_magnitude, 5.81);
  std::istringstream bad("hold 2 9.81\n");
  EXPECT_THROW(fixtures::read_motion_script(bad), std::runtime_error);
}

TEST(ScriptedJump, TelemetryShowsExitFreefallAndOpening) {
  const auto jump = fixtures::skydive_profile({.plane_seconds = 10, .freefall_seconds = 20, .canopy_seconds = 10});
  const auto payloads = fixtures::gpmf_payloads(jump.profile);
  // Each payload covers one second, so their count is the duration, rounded up to whole seconds.
  const double duration = static_cast<double>(payloads.size());
  ASSERT_EQ(duration, std::ceil(jump.profile.duration()));
  auto t = parse_gpmf_telemetry(joined(payloads), duration);
  EXPECT_EQ(t.accel.size(), payloads.size() * 200);
  EXPECT_NEAR(mean_accel(t, 0, jump.exit_time), 9.81, 0.2);                           // aircraft
  // The intervals start a second after each event to leave out the change itself.
  EXPECT_LT(mean_accel(t, jump.exit_time + 1, jump.exit_time + 3), 3.0);              // low G
  EXPECT_NEAR(mean_accel(t, jump.opening_time - 5, jump.opening_time), 9.7, 0.6);    // freefall
  EXPECT_GT(mean_accel(t, jump.opening_time + 1, jump.opening_time + 2.5), 25.0);     // shock
  EXPECT_NEAR(mean_accel(t, duration - 5, duration), 9.81, 0.2);                      // canopy
}

TEST(GpmfWriter, LongContainersCountFourByteUnits) {
  // At 6 bytes each the samples take 72,000 bytes, more than a 16-bit count of single bytes can
  // express. Counted in fours, about 18,000 units fit.
  std::vector<std::vector<std::int16_t>> many(12'000, {1, 2, 3});
  const ByteVec devc = fixtures::klv_nest("DEVC", fixtures::klv_nest("STRM", fixtures::klv_s16("ACCL", many)));
  EXPECT_EQ(parse_gpmf_telemetry(devc, 1.0).accel.size(), 12'000u);
}

TEST(Mp4Writer, FilesBeyond4GiBUse64BitOffsets) {
  std::vector<ByteVec> samples;
  for (int i = 0; i < 4; ++i) {
    // A different letter in each sample makes a wrong order or a repeated sample visible in the
    // joined bytes.
    samples.push_back(fixtures::klv_nest("DEVC", fixtures::klv_string("DVNM", std::string(4, char('a' + i)))));
  }
  auto track = fixtures::telemetry_track(samples, {.co64 = true});
  // Three gaps put the last chunk beyond 4,500,000,000 bytes, past the 4,294,967,295 that a 32-bit
  // offset can hold.
  track.gap_after_chunk = 1'500'000'000;  // written as holes
  testing::TempFile file(ByteVec{});
  fixtures::write_mp4_file(fixtures::telemetry_movie({track}, 4), file.path());
  EXPECT_GT(std::filesystem::file_size(file.path()), 6'000'000'000ULL);
  EXPECT_EQ(extract_gpmf_binary(file.path()), joined(samples));
}

}  // namespace
}  // namespace sorvane::analysis
