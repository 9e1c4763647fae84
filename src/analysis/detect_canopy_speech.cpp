/*
 * Runs two audio commands of the same shape: check the path, find the clip's duration, fetch an
 * energy curve from the engine as JSON, then hand the samples to the analysis in canopy_speech.h.
 * The public forms do the path check and run the steps in place; the _using forms do the work with
 * the caller's step runner. Missing audio or too little data is a normal answer with a method
 * string, whereas a refused path, a dead step, an engine error or unreadable JSON comes back as an
 * error text.
 */
#include "analysis/detect_canopy_speech.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/clip_duration.h"
#include "common/json_reader.h"
#include "common/log.h"
#include "common/path_text.h"
#include "common/real_format.h"
#include "native/media_queries.h"
#include "video/path_policy.h"

namespace sorvane::analysis {

namespace {

// Upper limit on the seconds of audio requested in one call, for both commands.
constexpr double kMaxAnalysedSecs = 600.0;
constexpr double kBandLowHz = 250.0;
constexpr double kBandHighHz = 3000.0;

// The engine's energy curve: `query` runs as a blocking step named `join_text`.
template <typename Query>
common::Expected<std::vector<AudioEnergySample>, std::string> energy_curve(
    const BlockingStepRunner& run_step, const char* join_text, const char* parse_text, Query query) {
  // Two layers of failure come back: the outer one says that the step itself died, the inner one
  // that the engine ran and reported an error. Both have to be checked before the text is read.
  auto answered = blocking_step<native::Result<std::string>>(run_step, join_text, query);
  if (!answered) return common::unexpected(std::move(answered).error());
  if (!*answered) return common::unexpected(answered->error());
  auto parsed = common::read_json_text<std::vector<AudioEnergySample>>(**answered);
  if (!parsed) return common::unexpected(std::string(parse_text) + parsed.error().text());
  return std::move(*parsed);
}

// Leaves the vote, the deviation and the window count at their defaults, so an early return is an
// abstention; the full answer sets those three afterwards.
CanopySpeechBandResult band_answer(double start, double end, bool audio_present, const char* method) {
  CanopySpeechBandResult result;
  result.canopy_start = start;
  result.canopy_end = end;
  result.audio_present = audio_present;
  result.detection_method = method;
  return result;
}

}  // namespace

common::Expected<CanopySpeechResult, std::string> detect_canopy_speech(shell::AppHandle& app,
                                                                      const std::string& video_path) {
  if (auto refusal = video::input_path_refusal(video_path, app)) return common::unexpected(std::move(*refusal));
  return detect_canopy_speech_using(video_path, run_step_in_place());
}

common::Expected<CanopySpeechResult, std::string> detect_canopy_speech_using(
    const std::string& video_path, const BlockingStepRunner& run_step) {
  auto log = sorvane::log::logger(sorvane::log::kAnalysis);
  const std::string name(common::last_path_component(video_path));
  auto duration = clip_duration(video_path, run_step);
  if (!duration) return common::unexpected(std::move(duration).error());
  // An unknown duration does not stop the speech search; it asks for the full 600 seconds instead.
  // A 90 second clip asks for 90, a 1000 second clip for 600.
  const double length = *duration > 0.0 ? std::min(*duration, kMaxAnalysedSecs) : kMaxAnalysedSecs;

  auto curve = energy_curve(run_step, "Audio analysis task join error",
                            "Failed to parse audio energy JSON: ",
                            [&] { return native::analyze_audio_energy(video_path, 0.0, length); });
  if (!curve) return common::unexpected(std::move(curve).error());
  // Must come before the detector, which expects at least one sample.
  if (curve->empty()) {
    log->info("CANOPY-SPEECH {} — no audio track / empty energy", name);
    return empty_speech_result(kSpeechMethodNoAudio, 0, false, 0.0);
  }
  auto result = analyze_canopy_speech(*curve);
  log->info("CANOPY-SPEECH {} — {} window(s) over {} frames (floor {}, method {})", name,
            result.speech_windows.size(), result.samples_analyzed,
            common::format_fixed(result.noise_floor, 4), result.detection_method);
  return result;
}

common::Expected<CanopySpeechBandResult, std::string> detect_canopy_speech_band(
    shell::AppHandle& app, const std::string& video_path, std::optional<double> canopy_start_secs) {
  if (auto refusal = video::input_path_refusal(video_path, app)) return common::unexpected(std::move(*refusal));
  return detect_canopy_speech_band_using(video_path, canopy_start_secs, run_step_in_place());
}

common::Expected<CanopySpeechBandResult, std::string> detect_canopy_speech_band_using(
    const std::string& video_path, std::optional<double> canopy_start_secs,
    const BlockingStepRunner& run_step) {
  auto log = sorvane::log::logger(sorvane::log::kAnalysis);
  const std::string name(common::last_path_component(video_path));
  auto duration = clip_duration(video_path, run_step);
  if (!duration) return common::unexpected(std::move(duration).error());
  const double d = *duration;
  // Written as a negation so that NaN is caught too. Unlike the speech search, this command needs
  // the duration, because the section's end and its default start both derive from it.
  if (!(d > 0.0)) {
    log->info("CANOPY-SPEECH-BAND {} — unknown duration, abstaining", name);
    return band_answer(0.0, 0.0, false, kBandMethodInsufficient);
  }
  // Without a usable start the second half of the clip stands in for the canopy ride. For a 120
  // second clip a given start of 80 is kept, while 130, a negative number or NaN falls back to 60.
  double s = d / 2.0;
  if (canopy_start_secs && std::isfinite(*canopy_start_secs) && *canopy_start_secs >= 0.0 &&
      *canopy_start_secs < d) {
    s = *canopy_start_secs == 0.0 ? 0.0 : *canopy_start_secs;  // -0 counts as 0
  }
  // Guards against a section without length, such as an infinite duration, whose half is infinite
  // as well.
  if (!(d > s)) return band_answer(s, d, false, kBandMethodInsufficient);

  auto curve = energy_curve(run_step, "Band audio analysis task join error",
                            "Failed to parse band audio energy JSON: ", [&] {
                              // The third argument is a length, not an end time. With d = 2000 and
                              // s = 1000 the engine is asked for 600 seconds from 1000, while the
                              // section passed on still ends at 2000.
                              return native::analyze_audio_band_energy(
                                  video_path, s, std::min(d - s, kMaxAnalysedSecs), kBandLowHz,
                                  kBandHighHz);
                            });
  if (!curve) return common::unexpected(std::move(curve).error());
  if (curve->empty()) {
    log->info("CANOPY-SPEECH-BAND {} — no audio track", name);
    return band_answer(s, d, false, kSpeechMethodNoAudio);
  }
  const auto deviation = canopy_speech_band_stddev_db(*curve, s, d);
  // Audio was present here, so the flag is true although no vote is given; this sets the case
  // apart from a clip without sound.
  if (!deviation) {
    log->info("CANOPY-SPEECH-BAND {} — too few windows, abstaining", name);
    return band_answer(s, d, true, kBandMethodInsufficient);
  }
  const auto [sigma, bins] = *deviation;
  auto result = band_answer(s, d, true, kBandMethodStddev);
  // The vote uses the unrounded deviation and a strict comparison: 2.404 votes yes although the
  // record then shows 2.4, and exactly 2.4 votes no.
  result.is_handicam_vote = sigma > kHandicamThresholdDb;
  result.stddev_db = std::round(sigma * 100.0) / 100.0;
  result.windows_analyzed = bins;
  log->info("CANOPY-SPEECH-BAND {} — stddev {} dB over {} window(s) [{}..{}s], threshold {} → "
            "handicam_vote={}",
            name, common::format_fixed(sigma, 2), bins, common::format_fixed(s, 1),
            common::format_fixed(d, 1), common::format_fixed(kHandicamThresholdDb, 1),
            common::format_bool(result.is_handicam_vote));
  return result;
}

}  // namespace sorvane::analysis
