/*
 * Collects the folders in a fixed order, data folder first, passing each on as the platform
 * reports it.
 */
#include "app_folders.h"

#include "common/log.h"
#include "platform/folders.h"
#include "platform/private_temp_dir.h"

namespace sorvane::host {

std::vector<std::filesystem::path> static_asset_roots() {
  std::vector<std::filesystem::path> roots;
  if (auto data = platform::app_data_dir()) roots.push_back(std::move(*data));
  for (auto& root : platform::removable_media_roots()) roots.push_back(std::move(root));
  try {
    // Only this lookup is guarded; an exception from the two above reaches the caller.
    roots.push_back(platform::private_temp_dir());
  } catch (const std::exception& e) {
    log::logger(log::kShell)->warn("Temporary files are not shown in the page: {}", e.what());
  }
  return roots;
}

}  // namespace sorvane::host
