/*
 * Stats the path, following links, before the engine opens it, and turns a failed lookup or a
 * non-finite duration into 0 seconds.
 */
#include "api/music_duration.h"

#include "native/media_queries.h"

#include <sys/stat.h>

#include <cmath>

namespace sorvane::api {

double music_duration(const std::filesystem::path& file) {
  struct stat facts {};
  if (::stat(file.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return 0;
  const auto duration = native::get_video_duration(file.string());
  return duration && std::isfinite(*duration) ? *duration : 0;
}

}  // namespace sorvane::api
