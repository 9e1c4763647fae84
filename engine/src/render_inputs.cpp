/*
 * Checks output paths and clip ranges and reports the first problem found as a failure with a
 * readable message. The range check has two halves: one looks at the numbers alone, the other
 * compares the start with the length of an opened source. check_clip_range runs both on a source
 * the caller already holds, while open_clip_range opens the source between them and hands it over.
 */
#include "render_inputs.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "output_target.h"

namespace sorvane::engine {
namespace {

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

Status claim_output(const char* output_path, const char* const* sources, int32_t count) {
  if (output_path == nullptr) return Status::failure("no output path was given");
  // Null entries are skipped, so a caller may list a music path that was not given.
  for (int32_t i = 0; i < count; ++i)
    if (sources[i] != nullptr && is_same_file(sources[i], output_path))
      return Status::failure(std::string("the output ") + output_path + " is one of the clips");
  // Any file already there stays until the finished render replaces it.
  return Status::ok();
}

namespace {

Status check_range_numbers(const std::string& path, double start, double duration) {
  // This test comes first because NaN fails every comparison below and would pass as a valid
  // number.
  if (!std::isfinite(start) || !std::isfinite(duration))
    return Status::failure("the range (" + number_text(start) + ", " + number_text(duration) + ") of " +
                           path + " is not a finite time range");
  if (start < 0 || duration < 0)
    return Status::failure("the range (" + number_text(start) + ", " + number_text(duration) + ") of " +
                           path + " is negative");
  // Beyond any media length: no clip reaches such a start or holds such a
  // length, and their ticks would not fit.
  if (start > kLongestMediaSeconds)
    return Status::failure("the range starting at " + number_text(start) + " s lies past the end of " + path);
  if (duration > kLongestMediaSeconds)
    return Status::failure("the range (" + number_text(start) + ", " + number_text(duration) + ") of " +
                           path + " is longer than any media");
  return Status::ok();
}

Status check_range_within(const SourceClip& clip, double start, double duration) {
  const MediaTime length = clip.duration();
  // A negative length means the source's duration is unknown, and the start is then accepted. For
  // a 10 s source, a start of 10 is refused with a duration of 1 but accepted with 0. The range's
  // end is not compared: a start of 9 with a duration of 5 passes.
  if (length.ticks >= 0 && media_time_from_seconds(start) >= length && duration > 0)
    return Status::failure("the range starting at " + number_text(start) + " s lies past the end of " +
                           clip.path());
  return Status::ok();
}

}  // namespace

Status check_clip_range(const SourceClip& clip, double start, double duration) {
  if (Status numbers = check_range_numbers(clip.path(), start, duration); !numbers.is_ok()) return numbers;
  return check_range_within(clip, start, duration);
}

Result<std::unique_ptr<SourceClip>> open_clip_range(const char* path, double start, double duration,
                                                    ExportSession& session) {
  if (path == nullptr) return Status::failure("no clip path was given");
  // The numbers first: a range that cannot be right needs no file opened.
  if (Status numbers = check_range_numbers(path, start, duration); !numbers.is_ok()) return numbers;
  auto clip = SourceClip::open(path, session.interrupt_callback());
  if (!clip.is_ok()) return clip.status();
  // On failure the opened source is released with the local result; on success its ownership
  // passes to the caller.
  if (Status within = check_range_within(*clip.value(), start, duration); !within.is_ok()) return within;
  return clip;
}

}  // namespace sorvane::engine
