/*
 * Finds likely speech in audio energy samples as stretches louder than the recording's own quiet
 * level. analyze_canopy_speech() filters and sorts the samples, smooths them, takes a floor and a
 * spread from percentiles, then joins the loud runs and scores them. Runs are index pairs, so the
 * smoothed levels and the sorted samples must keep the same positions.
 * canopy_speech_band_stddev_db() is a separate measure, sharing just the filtering and sorting:
 * how much the level varies in dB within a section.
 */
#include "analysis/canopy_speech.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sorvane::analysis {

namespace {

constexpr double kDefaultStep = 0.1;
constexpr double kMergeGapSecs = 0.4;
constexpr double kMinWindowSecs = 1.0;
constexpr double kMaxWindowSecs = 15.0;
constexpr double kFlatSpread = 0.0001;
constexpr std::size_t kMinSamples = 10;
constexpr std::size_t kMaxWindows = 3;

double round_to(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;  // halves away from zero
}

// Applied before sorting, since a NaN timestamp would break the ordering the sort relies on.
bool usable(const AudioEnergySample& s) {
  return std::isfinite(s.timestamp) && std::isfinite(s.rms_energy) && s.rms_energy >= 0.0;
}

std::vector<AudioEnergySample> sorted_usable(const std::vector<AudioEnergySample>& samples) {
  std::vector<AudioEnergySample> kept;
  std::copy_if(samples.begin(), samples.end(), std::back_inserter(kept), usable);
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
  return kept;
}

// The upper median of the positive gaps between samples.
double time_step(const std::vector<AudioEnergySample>& s) {
  std::vector<double> gaps;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const double gap = s[i].timestamp - s[i - 1].timestamp;
    if (std::isfinite(gap) && gap > 0.0) gaps.push_back(gap);
  }
  if (gaps.empty()) return kDefaultStep;
  std::sort(gaps.begin(), gaps.end());
  // With gaps 0.1, 0.1, 0.2, 0.2 this is index 2, so 0.2. A few long dropouts barely move it, as
  // they would a mean.
  return gaps[gaps.size() / 2];
}

// Averages each level with its neighbours, two values at the ends: 0, 0, 3, 0 becomes 0, 1, 1,
// 1.5.
std::vector<double> smoothed_levels(const std::vector<AudioEnergySample>& s) {
  std::vector<double> levels;
  for (const auto& sample : s) levels.push_back(sample.rms_energy);
  if (levels.size() <= 3) return levels;
  std::vector<double> out(levels.size());
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const std::size_t lo = i == 0 ? 0 : i - 1;
    const std::size_t hi = std::min(i + 1, levels.size() - 1);
    double sum = 0.0;
    for (std::size_t j = lo; j <= hi; ++j) sum += levels[j];
    out[i] = sum / static_cast<double>(hi - lo + 1);
  }
  return out;
}

// Nearest rank, without interpolation: of 11 values, 0.2 picks index 2. `sorted` must not be
// empty, or the size minus one wraps around.
double percentile(const std::vector<double>& sorted, double fraction) {
  const std::size_t last = sorted.size() - 1;
  const auto index = static_cast<std::size_t>(std::round(static_cast<double>(last) * fraction));
  return sorted[std::min(last, index)];
}

struct Run {
  std::size_t first;
  std::size_t last;
};

std::vector<Run> active_runs(const std::vector<double>& levels, double threshold) {
  std::vector<Run> runs;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (!(levels[i] > threshold)) continue;
    if (!runs.empty() && runs.back().last + 1 == i) {
      runs.back().last = i;
    } else {
      runs.push_back({i, i});
    }
  }
  return runs;
}

std::vector<Run> merged_runs(const std::vector<Run>& runs, const std::vector<AudioEnergySample>& s) {
  std::vector<Run> kept;
  for (const Run& run : runs) {
    // Measured from the end of the last kept run, so several short pauses can chain into one run.
    // The quiet samples between become part of it.
    if (!kept.empty() && s[run.first].timestamp - s[kept.back().last].timestamp <= kMergeGapSecs) {
      kept.back().last = run.last;
    } else {
      kept.push_back(run);
    }
  }
  return kept;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

std::optional<SpeechWindow> scored_window(const Run& run, const std::vector<AudioEnergySample>& s,
                                          double step, double floor, double spread) {
  double start = s[run.first].timestamp;
  // The last sample counts for one step: samples at 3.0 and 3.5 with a step of 0.5 last 1.0 s and
  // just pass the minimum.
  double end = s[run.last].timestamp + step;
  if (end - start < kMinWindowSecs) return std::nullopt;
  if (end - start > kMaxWindowSecs) {
    std::size_t peak = run.first;
    for (std::size_t i = run.first; i <= run.last; ++i) {
      if (s[i].rms_energy >= s[peak].rms_energy) peak = i;  // ties: the later sample
    }
    // Centres 15 s on the peak, cut at the run's edges. In a run from 0 to 40, a peak at 20 gives
    // 12.5 to 27.5, and a peak at 2 gives 0 to 9.5, which is not extended to make up the length.
    end = std::min(s[peak].timestamp + kMaxWindowSecs / 2.0, end);
    start = std::max(end - kMaxWindowSecs, start);
  }
  double sum = 0.0;
  double count = 0.0;
  for (const auto& sample : s) {
    if (sample.timestamp >= start && sample.timestamp < end) {
      // Uses the raw energies; smoothing serves only to find the runs.
      sum += sample.rms_energy;
      count += 1.0;
    }
  }
  const double mean = count > 0.0 ? sum / count : 0.0;
  double squares = 0.0;
  for (const auto& sample : s) {
    if (sample.timestamp >= start && sample.timestamp < end) {
      squares += (sample.rms_energy - mean) * (sample.rms_energy - mean);
    }
  }
  const double deviation = count > 0.0 ? std::sqrt(squares / count) : 0.0;
  if (!(mean > floor)) return std::nullopt;
  // A floor of 0.02 asks for a mean of at least 0.025. Near silence the ratio is not applied.
  if (floor > 0.001 && mean < 1.25 * floor) return std::nullopt;
  const double level = clamp01((mean - floor) / spread);
  const double variation = mean > 0.0 ? clamp01(2.0 * deviation / mean) : 0.0;
  // Fluctuating sound scores above a steady one: a level of 0.5 with a deviation of a quarter of
  // the mean gives 0.6 * 0.5 + 0.4 * 0.5 = 0.5.
  const double score = clamp01(0.6 * level + 0.4 * variation);
  return SpeechWindow{round_to(start, 2), round_to(end, 2), round_to(score, 3), round_to(mean, 4)};
}

}  // namespace

CanopySpeechResult empty_speech_result(std::string method, std::uint64_t samples_analyzed,
                                       bool audio_present, double noise_floor) {
  CanopySpeechResult result;
  result.noise_floor = noise_floor;
  result.samples_analyzed = samples_analyzed;
  result.audio_present = audio_present;
  result.detection_method = std::move(method);
  return result;
}

CanopySpeechResult analyze_canopy_speech(const std::vector<AudioEnergySample>& samples) {
  const auto s = sorted_usable(samples);
  const std::uint64_t n = s.size();
  if (s.size() < kMinSamples) return empty_speech_result(kSpeechMethodNoSpeech, n, n > 0, 0.0);

  const double step = std::max(time_step(s), 0.001);
  const auto levels = smoothed_levels(s);
  auto sorted = levels;
  std::sort(sorted.begin(), sorted.end());
  const double floor = percentile(sorted, 0.2);
  const double high = percentile(sorted, 0.95);
  const double spread = high - floor;
  // Also keeps the later division by `spread` away from zero.
  if (spread <= kFlatSpread) return empty_speech_result(kSpeechMethodNoSpeech, n, true, floor);

  std::vector<SpeechWindow> windows;
  // A floor of 0.01 and a high of 0.11 put the threshold at 0.04.
  for (const Run& run : merged_runs(active_runs(levels, floor + 0.3 * spread), s)) {
    if (auto window = scored_window(run, s, step, floor, spread)) windows.push_back(*window);
  }
  // The windows are returned best first, not in time order; equal scores stay in time order.
  std::stable_sort(windows.begin(), windows.end(),
                   [](const auto& a, const auto& b) { return a.score > b.score; });
  if (windows.size() > kMaxWindows) windows.resize(kMaxWindows);

  auto result = empty_speech_result(windows.empty() ? kSpeechMethodNoSpeech : kSpeechMethodVad, n,
                                    true, round_to(floor, 4));
  result.speech_windows = std::move(windows);
  return result;
}

std::optional<std::pair<double, std::uint64_t>> canopy_speech_band_stddev_db(
    const std::vector<AudioEnergySample>& samples, double section_start, double section_end) {
  // Written as a negation so that NaN bounds are refused too.
  if (!(section_start < section_end)) return std::nullopt;
  std::vector<AudioEnergySample> inside;
  for (const auto& s : sorted_usable(samples)) {
    if (s.timestamp >= section_start && s.timestamp < section_end) inside.push_back(s);
  }
  if (inside.size() <= 1) return std::nullopt;

  std::map<long long, std::pair<double, double>> bins;  // index -> (sum of squares, count)
  for (const auto& s : inside) {
    // Half-second bins: with a section start of 10, a sample at 11.2 falls into bin 2. A bin
    // without samples never enters the map, so gaps do not count as silence.
    auto& bin = bins[static_cast<long long>(std::floor((s.timestamp - section_start) * 2.0))];
    bin.first += s.rms_energy * s.rms_energy;
    bin.second += 1.0;
  }
  std::vector<double> levels;
  for (const auto& [index, bin] : bins) {
    // The lower bound makes silence -120 dB instead of minus infinity, which would spoil the mean.
    levels.push_back(20.0 * std::log10(std::max(std::sqrt(bin.first / bin.second), 0.000001)));
  }
  if (levels.size() <= 5) return std::nullopt;
  double mean = 0.0;
  for (double l : levels) mean += l;
  mean /= static_cast<double>(levels.size());
  double squares = 0.0;
  for (double l : levels) squares += (l - mean) * (l - mean);
  // The second value is the number of bins, not of samples.
  return std::pair{std::sqrt(squares / static_cast<double>(levels.size())),
                   static_cast<std::uint64_t>(levels.size())};
}

}  // namespace sorvane::analysis
