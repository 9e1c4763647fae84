/*
 * Writes JPEG stills of a video: one at a chosen time, or a numbered series spread over the clip.
 * Both paths take a frame from a FrameGrabber, let a JpegStillMaker encode it upright within
 * max_size and save the result as a whole file. They differ in failure: a thumbnail ends with an
 * error code, while a filmstrip skips the frame and carries on.
 */
#include "frame_stills.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine_console.h"
#include "frame_grabber.h"
#include "jpeg_still.h"
#include "output_target.h"

namespace sorvane::engine {
namespace {

constexpr MediaTime kThumbnailTolerance{300};  // 0.5 s either side
constexpr MediaTime kFilmstripTolerance{60};   // 0.1 s
constexpr int kThumbnailQuality = 80;
constexpr int kFilmstripQuality = 70;
// Frame names have four digits; the core asks for at most a few hundred.
// Far larger counts would only fill the disk, so they are refused.
constexpr int32_t kMaxFilmstripFrames = 10000;

// Pads to four digits, so names sort in time order: index 7 gives frame_0007.jpg. The frame limit
// keeps the index at 9999 or below.
std::string frame_name(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%04d.jpg", index);
  return name;
}

int32_t thumbnail_failed(const Status& status) {
  report_failure("Thumbnail generation error: ", status.message());
  return -1;
}

}  // namespace

int32_t generate_thumbnail(const char* video_path, const char* output_path, double time_seconds,
                           int32_t max_size) {
  if (video_path == nullptr || output_path == nullptr)
    return thumbnail_failed(Status::failure("no video or output path"));
  // Infinity and NaN are turned away before the range check, so that each gets its own message.
  if (!std::isfinite(time_seconds))
    return thumbnail_failed(Status::failure("the time is not a number"));
  if (!is_media_seconds(time_seconds))
    return thumbnail_failed(Status::failure(std::string("the time lies past the end of ") + video_path));
  auto grabber = FrameGrabber::open(video_path);
  if (!grabber.is_ok()) return thumbnail_failed(grabber.status());
  auto frame = grabber.value()->nearest(media_time_from_seconds(time_seconds), kThumbnailTolerance);
  if (!frame.is_ok()) return thumbnail_failed(frame.status());
  JpegStillMaker maker(max_size, grabber.value()->quarter_turns(), kThumbnailQuality);
  auto jpeg = maker.make(frame.value().get());
  // A picture that cannot be made into a JPEG has its own code, -2, and prints nothing here; the
  // other failures print a line and return -1.
  if (!jpeg.is_ok()) return -2;
  if (Status written = write_whole_file(output_path, jpeg.value().data.get(), jpeg.value().size);
      !written.is_ok())
    return thumbnail_failed(written);
  return 0;
}

int32_t generate_filmstrip(const char* video_path, const char* output_folder, int32_t frame_count,
                           int32_t max_size) {
  if (video_path == nullptr || output_folder == nullptr || frame_count > kMaxFilmstripFrames)
    return -1;
  auto grabber = FrameGrabber::open(video_path);
  if (!grabber.is_ok()) return -1;
  const double duration = grabber.value()->clip().duration_seconds();
  if (!(duration > 0)) return -1;
  std::error_code ignored;
  // An error is not examined here: if the folder is missing, the writes below fail and the
  // returned count shows it. The folder is made even when no frames are wanted or the clip has no
  // picture.
  std::filesystem::create_directories(output_folder, ignored);
  if (frame_count <= 0 || grabber.value()->clip().video() == nullptr) return 0;

  JpegStillMaker maker(max_size, grabber.value()->quarter_turns(), kFilmstripQuality);
  const std::string folder = std::string(output_folder) + "/";
  // Dividing by one more than the count keeps both ends free: 10 s and 4 frames give a step of 2
  // and the times 2, 4, 6 and 8.
  const double step = duration / (static_cast<double>(frame_count) + 1.0);
  int32_t written = 0;
  // Evenly spread, excluding the very start and end; times ascend, so the
  // grabber mostly decodes forward.
  for (int32_t i = 0; i < frame_count; ++i) {
    auto frame = grabber.value()->nearest(media_time_from_seconds(step * (i + 1)), kFilmstripTolerance);
    // A skipped frame leaves a gap in the numbering, because names follow i and not the count: if
    // only the second of three fails, frame_0000 and frame_0002 exist and 2 is returned.
    if (!frame.is_ok()) continue;
    auto jpeg = maker.make(frame.value().get());
    if (!jpeg.is_ok()) continue;
    if (write_whole_file(folder + frame_name(i), jpeg.value().data.get(), jpeg.value().size).is_ok())
      ++written;
  }
  return written;
}

}  // namespace sorvane::engine
