/*
 * Holds the data contract for two readings of one kind of energy curve: the first yields speech
 * windows and a noise floor, the second reduces a section of the clip to a single spread in
 * decibels and a yes/no vote. Each record is paired with a constexpr json_record_of overload,
 * picked by its std::type_identity tag, which ties the JSON keys to the members. The method
 * strings travel in the results and tell a reader why an answer is empty. A caller has to deal
 * with an empty curve before it calls analyze_canopy_speech.
 */
#pragma once
// Talking windows under canopy, found in the audio's energy curve, and the
// band-level spread that votes whether a clip comes from a handheld camera.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/json_fields.h"

namespace sorvane::analysis {

// One point of the engine's energy curve (clip time, linear level).
struct AudioEnergySample {
  double timestamp = 0.0;
  double rms_energy = 0.0;
};

constexpr auto json_record_of(std::type_identity<AudioEnergySample>) {
  return common::json_record("AudioEnergySample",
                             common::required_field("timestamp", &AudioEnergySample::timestamp),
                             common::required_field("rms_energy", &AudioEnergySample::rms_energy));
}

struct SpeechWindow {
  double start = 0.0;
  double end = 0.0;
  double score = 0.0;
  double mean_rms = 0.0;
};

constexpr auto json_record_of(std::type_identity<SpeechWindow>) {
  return common::json_record("SpeechWindow", common::required_field("start", &SpeechWindow::start),
                             common::required_field("end", &SpeechWindow::end),
                             common::required_field("score", &SpeechWindow::score),
                             common::required_field("mean_rms", &SpeechWindow::mean_rms));
}

// An empty window list does not by itself mean that nobody spoke: for an empty curve audio_present
// is false and detection_method is "no_audio".
struct CanopySpeechResult {
  std::vector<SpeechWindow> speech_windows;
  double noise_floor = 0.0;
  std::uint64_t samples_analyzed = 0;
  bool audio_present = false;
  std::string detection_method;
};

constexpr auto json_record_of(std::type_identity<CanopySpeechResult>) {
  using R = CanopySpeechResult;
  return common::json_record("CanopySpeechResult",
                             common::required_field("speech_windows", &R::speech_windows),
                             common::required_field("noise_floor", &R::noise_floor),
                             common::required_field("samples_analyzed", &R::samples_analyzed),
                             common::required_field("audio_present", &R::audio_present),
                             common::required_field("detection_method", &R::detection_method));
}

// The defaults describe an abstention: no deviation, no vote, zero windows. The early answers of
// the band command leave them in place and fill in just the section, the audio flag and the
// method.
struct CanopySpeechBandResult {
  std::optional<double> stddev_db;
  // False also stands for "could not tell", so check that stddev_db is present before reading it
  // as a vote against a handheld camera.
  bool is_handicam_vote = false;
  // The same number as kHandicamThresholdDb below. The vote compares with the constant while the
  // record reports this field, so the two must change together.
  double threshold_db = 2.4;
  // Seconds in the clip. Both stay 0 when the clip's duration is unknown.
  double canopy_start = 0.0;
  double canopy_end = 0.0;
  std::uint64_t windows_analyzed = 0;
  bool audio_present = false;
  std::string detection_method;
};

constexpr auto json_record_of(std::type_identity<CanopySpeechBandResult>) {
  using R = CanopySpeechBandResult;
  return common::json_record("CanopySpeechBandResult",
                             common::optional_field("stddev_db", &R::stddev_db),
                             common::required_field("is_handicam_vote", &R::is_handicam_vote),
                             common::required_field("threshold_db", &R::threshold_db),
                             common::required_field("canopy_start", &R::canopy_start),
                             common::required_field("canopy_end", &R::canopy_end),
                             common::required_field("windows_analyzed", &R::windows_analyzed),
                             common::required_field("audio_present", &R::audio_present),
                             common::required_field("detection_method", &R::detection_method));
}

inline constexpr const char* kSpeechMethodVad = "audio_energy_vad";
inline constexpr const char* kSpeechMethodNoSpeech = "no_speech";
// Used by the band answer as well, when its curve comes back empty.
inline constexpr const char* kSpeechMethodNoAudio = "no_audio";
inline constexpr const char* kBandMethodStddev = "speech_band_stddev";
// Covers an unknown duration, a section without length and too few levels; audio_present is true
// just in the last case.
inline constexpr const char* kBandMethodInsufficient = "insufficient";
inline constexpr double kHandicamThresholdDb = 2.4;

// The voice-activity detector over a non-empty energy curve.
CanopySpeechResult analyze_canopy_speech(const std::vector<AudioEnergySample>& samples);

// An answer without windows can still carry a sample count and a noise floor; for an empty curve
// both are passed as 0.
CanopySpeechResult empty_speech_result(std::string method, std::uint64_t samples_analyzed,
                                       bool audio_present, double noise_floor);

// The population deviation (dB) of the half-second band levels in
// [section_start, section_end) and the number of levels; nothing with too
// few levels.
std::optional<std::pair<double, std::uint64_t>> canopy_speech_band_stddev_db(
    const std::vector<AudioEnergySample>& samples, double section_start, double section_end);

}  // namespace sorvane::analysis
