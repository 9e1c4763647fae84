#include "qr_detection.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "engine_console.h"
#include "frame_grabber.h"
#include "image_loader.h"
#include "qr_reader.h"
#include "utf8_text.h"

namespace sorvane::engine {
namespace {

constexpr MediaTime kFrameTolerance{300};  // 0.5 s either side

enum class Copied { yes, too_long };

Copied copy_payload(const std::string& payload, char* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity <= 0 ||
      payload.size() + 1 >= static_cast<size_t>(capacity))
    return Copied::too_long;
  std::memcpy(buffer, payload.data(), payload.size());
  buffer[payload.size()] = '\0';
  return Copied::yes;
}

struct Reading {
  std::optional<std::string> payload;
  std::string error;  // set when the reader itself failed
};

Reading read_code(const LumaImage& image) {
  try {
    return {read_qr_payload(image), {}};
  } catch (const std::exception& error) {
    return {std::nullopt, error.what()};
  }
}

}  // namespace

int32_t detect_qr_in_image(const char* image_path, char* buffer, int32_t capacity) {
  auto image = image_path == nullptr ? Result<LumaImage>(Status::failure("no path"))
                                     : load_image_luma(image_path);
  if (!image.is_ok()) {
    print_line("Failed to load image for QR detection");
    return -1;
  }
  const Reading reading = read_code(image.value());
  if (!reading.error.empty()) {
    print_line("QR detection error: " + reading.error);
    return -3;
  }
  if (!reading.payload) return 0;
  if (copy_payload(*reading.payload, buffer, capacity) == Copied::too_long) return -2;
  return static_cast<int32_t>(user_perceived_length(*reading.payload));
}

int32_t detect_qr_in_video_frame(const char* video_path, char* buffer, int32_t capacity,
                                 double time_seconds) {
  auto failed = [](const std::string& description) {
    print_line("QR detection in video error: " + description);
    return int32_t{-1};
  };
  if (video_path == nullptr) return failed("no video path");
  if (!std::isfinite(time_seconds)) return failed("the time is not a number");
  auto grabber = FrameGrabber::open(video_path);
  if (!grabber.is_ok()) return failed(grabber.status().message());
  auto frame = grabber.value()->nearest(media_time_from_seconds(time_seconds), kFrameTolerance);
  if (!frame.is_ok()) return failed(frame.status().message());
  auto image = luma_of(std::move(frame.value()));
  if (!image.is_ok()) return failed(image.status().message());
  const Reading reading = read_code(image.value());
  if (!reading.error.empty()) return failed(reading.error);
  if (!reading.payload) return 0;
  if (copy_payload(*reading.payload, buffer, capacity) == Copied::too_long) return -2;
  return static_cast<int32_t>(reading.payload->size());
}

}  // namespace sorvane::engine
