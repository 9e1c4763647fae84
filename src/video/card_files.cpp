#include "video/card_files.h"

#include <algorithm>
#include <array>

#include "video/media_walk.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kHousekeeping = {"lost+found", "System Volume Information",
                                                           ".fseventsd", ".Spotlight-V100"};

}  // namespace

bool is_volume_housekeeping(const fs::path& volume, const fs::path& file) {
  const fs::path relative = file.lexically_relative(volume);
  if (relative.empty() || *relative.begin() == "..") return false;
  const std::string top = relative.begin()->string();
  return std::find(kHousekeeping.begin(), kHousekeeping.end(), top) != kHousekeeping.end();
}

std::vector<fs::path> card_files(const fs::path& volume) {
  std::vector<fs::path> files;
  walk_regular_files(MediaScanRoot{volume, true}, [&](const fs::path& file) {
    if (!is_volume_housekeeping(volume, file)) files.push_back(file);
  });
  return files;
}

}  // namespace sorvane::video
