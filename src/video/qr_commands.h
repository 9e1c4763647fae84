#pragma once
// Finding the customer's QR code: in the first seconds of a clip, where the
// camera flyer films it before the jump, or in a photo. Both read only
// inside the allowed roots or what the operator picked (input_path_refusal:
// a path outside is refused alike whether or not it exists), and a photo
// only under a photo's name (media_kind.h). Both block their thread for the
// engine calls they make.
#include <optional>
#include <string>

#include "common/expected.h"
#include "shell/app_handle.h"
#include "video/qr_scan_result.h"

namespace sorvane::video {

// Samples the clip at scan_timestamps_for_duration(scan_duration) and stops
// at the first frame holding a code. A sample the engine cannot read is
// logged and skipped, so a clip none of whose samples could be read answers
// "not found" (with the cause logged as a warning). Error: "Video file not
// found: {path}".
common::Expected<QrScanResult, std::string> scan_video_for_qr(
    shell::AppHandle& app, const std::string& video_path, std::optional<double> scan_duration);

// The code in one image. Errors: "Not a photo: {path}", "Image file not
// found: {path}" and "QR detection failed: {engine bridge text}".
common::Expected<QrScanResult, std::string> decode_qr_from_frame(shell::AppHandle& app,
                                                                 const std::string& image_path);

}  // namespace sorvane::video
