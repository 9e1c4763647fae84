/*
 * Asks stat once and drops errno, so callers learn no cause.
 */
#include "video/file_presence.h"

#include <sys/stat.h>

namespace sorvane::video {

bool metadata_readable(const std::string& path) {
  struct stat facts {};
  return ::stat(path.c_str(), &facts) == 0;
}

}  // namespace sorvane::video
