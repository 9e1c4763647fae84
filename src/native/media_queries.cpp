/*
 * Answers questions about media files by turning raw engine results into checked values or error
 * texts. Each query first converts its paths with engine_path_text, and a path that is refused
 * ends the query before the engine is called. Engine answers then take one of three routes: an
 * allocated string is copied and released by take_engine_string, a number is judged by its sign,
 * and a QR code number is read together with its buffer by qr_outcome. The converted paths and
 * buffers are locals, so the pointers handed out hold only until the engine call returns.
 */
#include "native/media_queries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "common/path_text.h"
#include "native/engine_codes.h"
#include "native/engine_text.h"
#include "native/filmstrip_frames.h"
#include "sorvane_engine.h"

namespace sorvane::native {
namespace {

// Strings from the engine go back to the engine's allocator, exactly once.
struct EngineStringRelease {
  // unique_ptr skips its deleter for a null pointer, so the engine's free function is not called
  // with null.
  void operator()(char* text) const { native_free_string(text); }
};
using EngineString = std::unique_ptr<char, EngineStringRelease>;

// A copy of the engine's string (invalid UTF-8 replaced), the original
// released; nullopt for the engine's null.
std::optional<std::string> take_engine_string(char* returned) {
  // Ownership is taken before the copy, so the engine's string is released even if building the
  // copy throws.
  EngineString owned(returned);
  if (!owned) return std::nullopt;
  return common::utf8_lossy(owned.get());
}

// The QR payload buffer: the engine writes a NUL-terminated payload into it
// when the payload fits.
constexpr int32_t kQrBufferSize = 2048;
using QrBuffer = std::array<char, kQrBufferSize>;

// The length is counted by hand because a payload filling the whole buffer has no NUL to stop at.
// With "AB" in the buffer the loop ends at 2; with no NUL it ends at 2048.
std::string qr_payload(const QrBuffer& buffer) {
  // Zero-filled before the call, so a NUL ends the payload at the latest at
  // the buffer's end even if the engine wrote none.
  size_t length = 0;
  while (length < buffer.size() && buffer[length] != '\0') ++length;
  return common::utf8_lossy(std::string_view(buffer.data(), length));
}

// A positive code means the payload is in the buffer; the number itself
// counts characters or bytes depending on the entry point and is not used.
Result<std::optional<std::string>> qr_outcome(int32_t code, const QrBuffer& buffer,
                                              EngineOperation operation) {
  if (code > 0) return std::optional<std::string>(qr_payload(buffer));
  // Finding no QR code is a success holding nullopt, distinct from a failure: 7 gives the payload,
  // 0 gives nullopt, -1 gives the operation's error text.
  if (code == 0) return std::optional<std::string>();
  return fail(engine_error_text(operation, code));
}

// Only null counts as failure, and the engine gives no reason with it, so the caller supplies the
// text. The JSON is not parsed here.
Result<std::string> audio_result(char* returned, const char* null_text) {
  std::optional<std::string> json = take_engine_string(returned);
  if (!json) return fail(null_text);
  return std::move(*json);
}

}  // namespace

Result<VideoMetadata> get_video_metadata(const std::string& path) {
  auto text = engine_path_text(path);
  if (!text) return fail(text.error());
  std::optional<std::string> json = take_engine_string(native_get_video_metadata_json(text->c_str()));
  if (!json) return fail("Failed to get video metadata");
  Result<VideoMetadata> parsed = parse_video_metadata(*json);
  if (!parsed) return fail("Failed to parse video metadata: " + parsed.error());
  VideoMetadata metadata = *parsed;
  // Both halves are needed: isfinite refuses NaN and infinity, the comparison refuses 0 and
  // negative durations.
  if (!std::isfinite(metadata.duration) || !(metadata.duration > 0.0)) {
    return fail("Video has no readable duration");
  }
  if (metadata.width == 0 || !metadata.has_video || metadata.height == 0) {
    return fail("File has no readable video track");
  }
  // The frame rate is the one field repaired instead of refused: 0, a negative, NaN or infinity
  // becomes 30.0.
  if (!std::isfinite(metadata.fps) || !(metadata.fps > 0.0)) metadata.fps = 30.0;
  return metadata;
}

Result<double> get_video_duration(const std::string& path) {
  auto text = engine_path_text(path);
  if (!text) return fail(text.error());
  const double duration = native_get_video_duration(text->c_str());
  // NaN compares false with 0.0 and so is answered as a success; a caller that computes with the
  // duration has to check for it.
  if (duration < 0.0) return fail("Failed to get video duration");
  return duration;
}

Status generate_thumbnail(const std::string& video_path, const std::string& output_path,
                          int32_t max_size, double time_secs) {
  auto video = engine_path_text(video_path);
  if (!video) return fail(video.error());
  auto output = engine_path_text(output_path);
  if (!output) return fail(output.error());
  // The engine takes the time before the size, the reverse of this function's own parameters.
  const int32_t code =
      native_generate_thumbnail(video->c_str(), output->c_str(), time_secs, max_size);
  if (code == 0) return done();
  return fail(engine_error_text(EngineOperation::generate_thumbnail, code));
}

Result<std::vector<std::string>> generate_filmstrip(const std::string& video_path,
                                                    const std::string& output_dir,
                                                    int32_t frame_count, int32_t max_size) {
  auto video = engine_path_text(video_path);
  if (!video) return fail(video.error());
  auto folder = engine_path_text(output_dir);
  if (!folder) return fail(folder.error());
  const std::filesystem::path frames_folder(output_dir);
  // This has to run before the engine call, or it would delete the new frames. With frame_count 3
  // it removes frame_0000.jpg to frame_0002.jpg; a frame_0003.jpg from a longer run stays on disk
  // but is not listed below either. The old frames are gone even when the engine then fails.
  remove_filmstrip_frames(frames_folder, frame_count);
  const int32_t written =
      native_generate_filmstrip(video->c_str(), folder->c_str(), frame_count, max_size);
  if (written < 0) return fail(engine_error_text(EngineOperation::generate_filmstrip, written));
  return list_filmstrip_frames(frames_folder, frame_count);
}

Result<std::optional<std::string>> detect_qr_in_image(const std::string& image_path) {
  auto text = engine_path_text(image_path);
  if (!text) return fail(text.error());
  // The empty braces zero the array; qr_payload relies on that to find the end of the payload.
  QrBuffer buffer{};
  const int32_t code = native_detect_qr(text->c_str(), buffer.data(), kQrBufferSize);
  return qr_outcome(code, buffer, EngineOperation::detect_qr_in_image);
}

Result<std::optional<std::string>> detect_qr_in_video(const std::string& video_path,
                                                      double time_secs) {
  auto text = engine_path_text(video_path);
  if (!text) return fail(text.error());
  QrBuffer buffer{};
  const int32_t code =
      native_detect_qr_in_video(text->c_str(), buffer.data(), kQrBufferSize, time_secs);
  return qr_outcome(code, buffer, EngineOperation::detect_qr_in_video);
}

std::vector<Result<std::optional<std::string>>> scan_video_for_qr(
    const std::string& video_path, const std::vector<double>& times) {
  std::vector<Result<std::optional<std::string>>> answers;
  auto text = engine_path_text(video_path);
  if (!text) {
    // A refused path is reported once per requested time, so the caller still gets one answer for
    // each.
    for (size_t i = 0; i < times.size(); ++i) answers.push_back(fail(text.error()));
    return answers;
  }
  QrBuffer buffer{};
  std::vector<int32_t> codes(times.size(), -1);
  // One buffer serves the whole scan because qr_outcome reads it only for a positive code, and the
  // scan ends at the first payload.
  const int32_t scanned =
      native_scan_video_for_qr(text->c_str(), times.data(), static_cast<int32_t>(times.size()),
                               buffer.data(), kQrBufferSize, codes.data());
  // A failed scan wrote no code: each time stays -1, a failed frame.
  const size_t written = scanned < 0 ? times.size()
                                     : std::min(static_cast<size_t>(scanned), times.size());
  // With five times and a scan that stops after three, codes 0, -1 and 7 become nullopt, an error
  // and the payload, and the last two times get no answer. The min above keeps the index inside
  // `codes` should the engine report more than was asked.
  for (size_t i = 0; i < written; ++i) {
    answers.push_back(qr_outcome(codes[i], buffer, EngineOperation::detect_qr_in_video));
  }
  return answers;
}

Result<std::string> analyze_audio_energy(const std::string& path, double start_secs,
                                         double length_secs) {
  auto text = engine_path_text(path);
  if (!text) return fail(text.error());
  return audio_result(native_analyze_audio_energy(text->c_str(), start_secs, length_secs),
                      "Audio analysis returned null");
}

Result<std::string> analyze_audio_band_energy(const std::string& path, double start_secs,
                                              double length_secs, double low_cutoff_hz,
                                              double high_cutoff_hz) {
  auto text = engine_path_text(path);
  if (!text) return fail(text.error());
  // The range and both cutoffs go to the engine as given; only the path is converted here.
  return audio_result(native_analyze_audio_band_energy(text->c_str(), start_secs, length_secs,
                                                       low_cutoff_hz, high_cutoff_hz),
                      "Band audio analysis returned null");
}

}  // namespace sorvane::native
