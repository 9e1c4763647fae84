/*
 * Measures the RMS level of a stretch of a file's sound and returns it as JSON text. The requested
 * range is cut to the file, then read as mono blocks that pass through an optional band filter and
 * into a window accumulator. Filter and accumulator both keep state between blocks, so a block may
 * end anywhere within a window.
 */
#include "audio_energy.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "band_filter.h"
#include "engine_console.h"
#include "mono_sound_reader.h"
#include "rounding.h"
#include "source_clip.h"

namespace sorvane::engine {
namespace {

constexpr int kRate = 22050;
constexpr size_t kWindow = 2205;  // 0.1 s

class EnergyWindows {
 public:
  EnergyWindows(double start, int decimals) : start_(start), decimals_(decimals) {}

  void add(const float* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const double sample = samples[i];
      sum_ += sample * sample;
      if (++filled_ == kWindow) close_window();
    }
  }

  const nlohmann::json& windows() const { return windows_; }

 private:
  void close_window() {
    // The time comes from the number of windows already stored, so rounding errors do not add up:
    // with a start of 1.5 s the third window gets 1.5 + 4410 / 22050 = 1.7.
    const double timestamp = start_ + static_cast<double>(windows_.size() * kWindow) / kRate;
    windows_.push_back({{"timestamp", round_to(timestamp, 2)},
                        {"rms_energy", round_to(std::sqrt(sum_ / kWindow), decimals_)}});
    sum_ = 0;
    filled_ = 0;
  }

  double start_;
  int decimals_;
  double sum_ = 0;
  size_t filled_ = 0;
  nlohmann::json windows_ = nlohmann::json::array();
};

}  // namespace

std::optional<std::string> analyze_audio_energy(const char* path, double start_seconds,
                                                double length_seconds,
                                                std::optional<EnergyBand> band) {
  // A NaN length would slip through the std::min below and measure to the end of the file, so it
  // is refused here.
  if (path == nullptr || std::isnan(start_seconds) || std::isnan(length_seconds)) return std::nullopt;
  auto clip = SourceClip::open(path);
  if (!clip.is_ok()) return std::nullopt;
  const double duration = clip.value()->duration_seconds();
  if (!(duration > 0)) return std::nullopt;
  if (clip.value()->audio() == nullptr) return "[]";
  // Before the file's start there is nothing to measure.
  const double start = std::max(start_seconds, 0.0);
  // The end counts from the requested start, not the clamped one: a start of -2 with a length of 5
  // measures 0 to 3 s.
  const double end = std::min(duration, start_seconds + length_seconds);
  if (!(start < end)) return "[]";

  EnergyWindows windows(start, band ? 5 : 4);
  std::optional<BandFilter> filter;
  if (band) filter.emplace(clamp_band(band->low_hz, band->high_hz), kRate);
  Status read = read_mono_sound(*clip.value(), start, end, kRate, [&](float* samples, size_t count) {
    // Filtering overwrites the block, so it has to come before the energy is summed.
    if (filter) filter->process(samples, count);
    windows.add(samples, count);
  });
  if (!read.is_ok()) {
    print_line(std::string(band ? "Band audio reader failed to start: " : "Audio reader failed to start: ") +
               read.message());
    return std::nullopt;
  }
  return windows.windows().dump();
}

}  // namespace sorvane::engine
