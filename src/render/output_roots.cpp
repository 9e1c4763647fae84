#include "render/output_roots.h"

#include "platform/folders.h"
#include "platform/private_temp_dir.h"

#include <exception>

namespace sorvane::render {

std::vector<std::filesystem::path> render_output_roots() {
  std::vector<std::filesystem::path> roots;
  if (auto app_data = platform::app_data_dir()) roots.push_back(*app_data);
  if (auto home = platform::home_dir()) roots.push_back(*home);
  for (auto& volumes : platform::removable_media_roots()) roots.push_back(std::move(volumes));
  try {
    roots.push_back(platform::private_temp_dir());
  } catch (const std::exception&) {
    // A temporary folder that is not safely ours is no place to write to;
    // the other roots still serve.
  }
  return roots;
}

}  // namespace sorvane::render
