/*
 * Asks two sources in turn, the second just when the first gives no positive number. A failed read
 * counts as 0 and moves on, while a step that dies ends the call with an error.
 */
#include "analysis/clip_duration.h"

#include "analysis/movie_header.h"
#include "native/media_queries.h"

namespace sorvane::analysis {

common::Expected<double, std::string> clip_duration(const std::string& path, const BlockingStepRunner& run_step) {
  auto engine = blocking_step<double>(run_step, "Duration task join error", [&] {
    const auto answered = native::get_video_duration(path);
    return answered ? *answered : 0.0;  // the engine's error text is dropped: the container is asked next
  });
  if (!engine) return common::unexpected(std::move(engine).error());
  if (*engine > 0.0) return *engine;
  auto movie = blocking_step<double>(run_step, "Duration fallback task join error",
                                     [&] { return read_mvhd_duration_seconds(path).value_or(0.0); });
  if (!movie) return common::unexpected(std::move(movie).error());
  // The comparison also turns a negative or NaN header value into 0.
  return *movie > 0.0 ? *movie : 0.0;
}

}  // namespace sorvane::analysis
