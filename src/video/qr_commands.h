#pragma once
// Finding the customer's QR code: in the first seconds of a clip, where the
// camera flyer films it before the jump, or in a photo. Neither command
// confines the path; it only has to exist. Both block their thread for the
// engine calls they make.
#include <optional>
#include <string>

#include "common/expected.h"
#include "video/qr_scan_result.h"

namespace sorvane::video {

// Samples the clip at scan_timestamps_for_duration(scan_duration) and stops
// at the first frame holding a code. A sample the engine cannot read is
// logged and skipped, so a clip none of whose samples could be read answers
// "not found" (with the cause logged as a warning). Error: "Video file not
// found: {path}".
common::Expected<QrScanResult, std::string> scan_video_for_qr(
    const std::string& video_path, std::optional<double> scan_duration);

// The code in one image. Errors: "Image file not found: {path}" and "QR
// detection failed: {engine bridge text}".
common::Expected<QrScanResult, std::string> decode_qr_from_frame(const std::string& image_path);

}  // namespace sorvane::video
