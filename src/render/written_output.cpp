/*
 * Decides from one status lookup whether a render's output exists and has content.
 */
#include "render/written_output.h"

#include <sys/stat.h>

#include "render/file_status.h"

namespace sorvane::render {

bool output_written(const std::string& path) {
  const auto status = read_status(path);
  return status && S_ISREG(status->st_mode) && status->st_size > 0;
}

}  // namespace sorvane::render
