#include "render/output_roots.h"

#include "platform/folders.h"

#include <system_error>

namespace sorvane::render {

std::vector<std::filesystem::path> render_output_roots() {
  const auto app_data = platform::app_data_dir();
  if (!app_data) return {};
  const std::filesystem::path renders = *app_data / kRendersFolderName;
  std::error_code ignored;  // a folder that cannot be made is no root (canonical_roots drops it)
  std::filesystem::create_directories(renders, ignored);
  return {renders};
}

}  // namespace sorvane::render
