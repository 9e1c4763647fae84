#pragma once
// The engine's media queries: one blocking engine call each, on the calling
// thread, with nothing shared between calls; any number may run at once,
// also beside a render. None touches RENDER_PROGRESS.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "native/bridge_result.h"
#include "native/video_metadata.h"

namespace sorvane::native {

// The file's metadata; always has_video, duration finite and above 0, width
// and height above 0, and a finite fps above 0 (30 when the engine knows none).
Result<VideoMetadata> get_video_metadata(const std::string& path);

// The engine's duration; only a negative value is an error (0 and NaN pass).
Result<double> get_video_duration(const std::string& path);

// A JPEG of the frame nearest `time_secs`, within max_size x max_size.
Status generate_thumbnail(const std::string& video_path, const std::string& output_path,
                          int32_t max_size, double time_secs);

// `frame_count` frames spread over the clip as frame_NNNN.jpg in
// `output_dir`; answers the paths of the frames that exist afterwards, in
// index order.
Result<std::vector<std::string>> generate_filmstrip(const std::string& video_path,
                                                    const std::string& output_dir,
                                                    int32_t frame_count, int32_t max_size);

// The payload of a QR code in the image or video frame, or nullopt when
// there is none.
Result<std::optional<std::string>> detect_qr_in_image(const std::string& image_path);
Result<std::optional<std::string>> detect_qr_in_video(const std::string& video_path,
                                                      double time_secs);

// detect_qr_in_video at each of `times` in turn, the file read once: the
// answers up to and including the first payload (all of them when none
// has one).
std::vector<Result<std::optional<std::string>>> scan_video_for_qr(
    const std::string& video_path, const std::vector<double>& times);

// The engine's JSON array of {timestamp, rms_energy} per 0.1 s window,
// unchanged ("[]" when the file has no sound).
Result<std::string> analyze_audio_energy(const std::string& path, double start_secs,
                                         double length_secs);
Result<std::string> analyze_audio_band_energy(const std::string& path, double start_secs,
                                              double length_secs, double low_cutoff_hz,
                                              double high_cutoff_hz);

}  // namespace sorvane::native
