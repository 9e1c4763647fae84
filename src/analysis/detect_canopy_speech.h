#pragma once
// The commands that find talking under canopy and vote on the camera type
// from the audio. They ask the engine; nothing is kept between calls.
#include <optional>
#include <string>

#include "analysis/canopy_speech.h"
#include "analysis/detect_skydive_moments.h"
#include "common/expected.h"
#include "shell/app_handle.h"

namespace sorvane::analysis {

// Command `detect_canopy_speech` (argument `videoPath`). Both commands read
// only inside the allowed roots or what the operator picked
// (video::input_path_refusal); the `_using` forms take a path already held
// to that rule.
common::Expected<CanopySpeechResult, std::string> detect_canopy_speech(shell::AppHandle& app,
                                                                      const std::string& video_path);
common::Expected<CanopySpeechResult, std::string> detect_canopy_speech_using(
    const std::string& video_path, const BlockingStepRunner& run_step);

// Command `detect_canopy_speech_band` (arguments `videoPath`, optional `canopyStartSecs`).
common::Expected<CanopySpeechBandResult, std::string> detect_canopy_speech_band(
    shell::AppHandle& app, const std::string& video_path, std::optional<double> canopy_start_secs);
common::Expected<CanopySpeechBandResult, std::string> detect_canopy_speech_band_using(
    const std::string& video_path, std::optional<double> canopy_start_secs,
    const BlockingStepRunner& run_step);

}  // namespace sorvane::analysis
