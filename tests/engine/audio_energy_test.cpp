// Audio energy of generated sound: a tone of known level, silence, a tone
// inside and outside the band, the window grid, and the "[]" and null cases.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "media_fixture.h"
#include "sorvane_engine.h"

namespace sorvane::engine::test {
namespace {

// A tone at amplitude 0.5 on both channels (RMS 0.35355...), 48 kHz PCM.
std::string tone(int hz, int seconds = 3) {
  const std::string wave = "0.5*sin(2*PI*" + std::to_string(hz) + "*t)";
  // Frequency and length are both in the file name, so different tones do not share a file. In
  // aevalsrc the bar separates the channels, giving the same wave left and right.
  return generated("tone_" + std::to_string(hz) + "hz_" + std::to_string(seconds) + "s.wav",
                   "ffmpeg -nostdin -v error -f lavfi -i 'aevalsrc=" + wave + "|" + wave +
                       ":s=48000:d=" + std::to_string(seconds) + "' -c:a pcm_s16le \"$OUT\"");
}

// Keeps the engine's two kinds of answer apart: a null pointer becomes nullopt, while "[]" becomes
// an empty JSON array.
std::optional<nlohmann::json> energy(const std::string& path, double start, double length) {
  char* text = native_analyze_audio_energy(path.c_str(), start, length);
  if (text == nullptr) return std::nullopt;
  auto json = nlohmann::json::parse(text);
  // The parsed value holds its own copies, so the engine's text can be released before returning.
  native_free_string(text);
  return json;
}

std::optional<nlohmann::json> band_energy(const std::string& path, double start, double length,
                                          double low, double high) {
  char* text = native_analyze_audio_band_energy(path.c_str(), start, length, low, high);
  if (text == nullptr) return std::nullopt;
  auto json = nlohmann::json::parse(text);
  native_free_string(text);
  return json;
}

// Two seconds make 20 windows of 0.1 s. Each holds 100 whole periods of the 1 kHz tone, so all
// read the same: 0.5 / sqrt(2) = 0.35355, rounded to 0.3536.
TEST(AudioEnergy, ToneOfKnownLevelReadsItsRmsToFourDecimals) {
  const auto windows = energy(tone(1000), 0, 2.0);
  ASSERT_TRUE(windows);
  ASSERT_EQ(windows->size(), 20u);
  for (size_t i = 0; i < windows->size(); ++i) {
    const auto& window = (*windows)[i];
    EXPECT_EQ(window.size(), 2u);
    EXPECT_DOUBLE_EQ(window["timestamp"].get<double>(), std::round(i * 10.0) / 100.0);
    EXPECT_DOUBLE_EQ(window["rms_energy"].get<double>(), 0.3536) << i;
  }
}

TEST(AudioEnergy, WindowsStartAtTheRangeAndDropTheRemainder) {
  // 1.05 s from 12.34 s: ten windows, the last 0.05 s not measured.
  const auto windows = energy(tone(1000, 14), 12.34, 1.05);
  ASSERT_TRUE(windows);
  ASSERT_EQ(windows->size(), 10u);
  // Counted in hundredths of a second before dividing: window 9 is 1234 + 90 = 1324, or 13.24 s.
  for (size_t i = 0; i < 10; ++i)
    EXPECT_DOUBLE_EQ((*windows)[i]["timestamp"].get<double>(), std::round(1234.0 + 10.0 * i) / 100.0);
  // The range ends with the file.
  const auto tail = energy(tone(1000, 14), 13.0, 100.0);
  ASSERT_TRUE(tail);
  // The file is 14 s long, so only 1 s of the requested 100 s exists.
  EXPECT_EQ(tail->size(), 10u);
}

TEST(AudioEnergy, SilenceIsZeroInEveryWindow) {
  const std::string silence = generated(
      "silence.wav", "ffmpeg -nostdin -v error -f lavfi -i anullsrc=r=44100:cl=mono -t 1.45 \"$OUT\"");
  const auto windows = energy(silence, 0, 10);
  ASSERT_TRUE(windows);
  // 1.45 s hold 14 whole windows; the last 0.05 s is dropped although 10 s were asked for.
  EXPECT_EQ(windows->size(), 14u);
  for (const auto& window : *windows) EXPECT_EQ(window["rms_energy"].get<double>(), 0.0);
}

// An empty array means the file could be read but had no full window to measure: no sound track, a
// range of 0.05 s, or a start at 5 s in a 3 s file. Null is kept for files that cannot be read.
TEST(AudioEnergy, EmptyAndFailedAnswers) {
  const std::string folder = scratch_folder("audio_energy_failures");
  std::ofstream(folder + "/broken.wav") << "not sound";
  EXPECT_EQ(energy(clip({.seconds = 1.0, .audio_hz = 0}), 0, 1), nlohmann::json::array());
  EXPECT_EQ(energy(tone(1000), 0, 0.05), nlohmann::json::array());
  EXPECT_EQ(energy(tone(1000), 5, 5), nlohmann::json::array());
  EXPECT_EQ(energy(folder + "/broken.wav", 0, 1), std::nullopt);
  EXPECT_EQ(energy(folder + "/missing.wav", 0, 1), std::nullopt);
}

// The outer tones lie well clear of the 250 to 3000 Hz band, 8000 Hz above and 60 Hz below, so a
// filter with gentle slopes still passes.
TEST(BandEnergy, ToneInsideTheBandKeepsItsLevelAndOutsideFallsAway) {
  const auto inside = band_energy(tone(1000), 1.0, 1.0, 250, 3000);
  const auto above = band_energy(tone(8000), 1.0, 1.0, 250, 3000);
  const auto below = band_energy(tone(60), 1.0, 1.0, 250, 3000);
  ASSERT_TRUE(inside && above && below);
  ASSERT_EQ(inside->size(), 10u);
  ASSERT_EQ(above->size(), 10u);
  ASSERT_EQ(below->size(), 10u);
  // Window 0 is skipped, since a filter starting from rest may still be settling there.
  for (size_t i = 1; i < 10; ++i) {
    EXPECT_NEAR((*inside)[i]["rms_energy"].get<double>(), 0.3536, 0.006) << i;
    // 0.03 is under a tenth of the tone's 0.3536, a drop of more than 21 dB.
    EXPECT_LT((*above)[i]["rms_energy"].get<double>(), 0.03) << i;
    EXPECT_LT((*below)[i]["rms_energy"].get<double>(), 0.03) << i;
  }
  // Five decimals in the band variant.
  const double level = (*inside)[5]["rms_energy"].get<double>();
  // Rounding again must change nothing: 0.35355 stays as it is, while 0.353553 would fail.
  EXPECT_DOUBLE_EQ(level, std::round(level * 1e5) / 1e5);
}

TEST(BandEnergy, EmptyAndFailedAnswers) {
  // The start is exactly the end of the 3 s tone, which counts as an empty range and not as an
  // error.
  EXPECT_EQ(band_energy(tone(1000), 3.0, 1, 250, 3000), nlohmann::json::array());
  EXPECT_EQ(band_energy(tone(1000), 30.0, 1, 250, 3000), nlohmann::json::array());
  EXPECT_EQ(band_energy("/nonexistent/sound.wav", 0, 1, 250, 3000), std::nullopt);
}

}  // namespace
}  // namespace sorvane::engine::test
