/*
 * Answers the page's two QR requests, one for a clip and one for a photo. Each first confines the
 * path, then checks that the file is there, and only then calls the engine. A hit is built by
 * qr_found, and the command adds the frame count and status text. Finding no code is a successful
 * answer with found left false; errors are kept for paths and files that cannot be used.
 */
#include "video/qr_commands.h"

#include <fmt/format.h>

#include <cstdint>
#include <utility>

#include "common/log.h"
#include "common/qr_mask.h"
#include "common/real_format.h"
#include "native/media_queries.h"
#include "video/file_presence.h"
#include "video/media_kind.h"
#include "video/path_policy.h"
#include "video/qr_scan_schedule.h"

namespace sorvane::video {

common::Expected<QrScanResult, std::string> scan_video_for_qr(shell::AppHandle& app, const std::string& video_path,
                                                              std::optional<double> scan_duration) {
  auto logger = log::logger(log::kQr);
  if (auto refusal = input_path_refusal(video_path, app)) return common::unexpected(std::move(*refusal));
  // Asked only after the refusal check, so "not found" is never said of a path outside the roots.
  if (!metadata_readable(video_path)) {
    logger->error("❌ Video file not found: {}", video_path);
    return common::unexpected("Video file not found: " + video_path);
  }
  const std::vector<double> times = scan_timestamps_for_duration(scan_duration);
  logger->info("🔍 Scanning video for QR using ZXing: {}", video_path);

  // One pass over the clip answers for each time up to the first code.
  auto answers = native::scan_video_for_qr(video_path, times);
  std::uint32_t tried = 0;
  std::uint32_t failed = 0;
  std::string last_failure;
  // The answers pair with times by index and may be fewer, since the engine stops at the first
  // code; the loop is therefore bounded by answers.
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const double t = times[i];
    ++tried;
    const std::string at = common::format_fixed(t, 1);
    auto& detected = answers[i];
    if (!detected) {
      logger->warn("QR scan error at {}s: {}", at, detected.error());
      ++failed;
      last_failure = std::move(detected).error();
      continue;
    }
    if (!detected->has_value()) {
      logger->debug("No QR at {}s", at);
      continue;
    }
    logger->info("✅ QR found at {}s: {}", at, common::mask_qr(**detected));
    QrScanResult result = qr_found(std::move(**detected));
    result.frame_time = t;
    // The hit counts too: a code in the third sample, at 1.5 s, gives frames_scanned 3.
    result.frames_scanned = tried;
    result.scan_status = fmt::format("QR found at {}s (ZXing)", at);
    return result;
  }

  // Also true when there were no answers at all (0 == 0), and then last_failure is empty.
  if (failed == tried) {
    // "Not found" would hide that nothing was looked at: say why.
    logger->warn("📹 Could not read any of {} frames of {}: {}", tried, video_path, last_failure);
  } else {
    logger->info("📹 Scanned {} frames, no QR code found", tried);
  }
  QrScanResult result;
  result.frames_scanned = tried;
  result.scan_status = fmt::format("Scanned {} frames - no QR code detected", tried);
  return result;
}

common::Expected<QrScanResult, std::string> decode_qr_from_frame(shell::AppHandle& app,
                                                                 const std::string& image_path) {
  // The order decides the message: a missing file without a photo's name is answered "Not a
  // photo".
  if (auto refusal = input_path_refusal(image_path, app)) return common::unexpected(std::move(*refusal));
  // The engine decodes far more than photos; only a photo is asked of it.
  if (media_file_kind(image_path) != MediaKind::Photo) return common::unexpected("Not a photo: " + image_path);
  if (!metadata_readable(image_path)) return common::unexpected("Image file not found: " + image_path);
  auto detected = native::detect_qr_in_image(image_path);
  if (!detected) return common::unexpected("QR detection failed: " + detected.error());
  QrScanResult result;
  if (detected->has_value()) {
    result = qr_found(std::move(**detected));
    result.scan_status = "QR found using ZXing";
  } else {
    result.scan_status = "No QR code found in image";
  }
  // Set after the branches because a hit replaces the whole result, which would reset an earlier
  // count to 0.
  result.frames_scanned = 1;
  return result;
}

}  // namespace sorvane::video
