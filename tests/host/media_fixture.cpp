/*
 * Makes the clip by running ffmpeg in a shell, and counts it as made only if the command succeeds
 * and the file exists.
 */
#include "media_fixture.h"

#include <cstdlib>
#include <string>

namespace sorvane::host::testing {

bool make_test_clip(const std::filesystem::path& file) {
  const std::string command =
      "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=30:duration=3 "
      "-c:v libx264 -pix_fmt yuv420p -g 15 -movflags +faststart '" +
      file.string() + "'";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(file);
}

}  // namespace sorvane::host::testing
