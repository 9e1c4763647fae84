/*
 * Sweeps each engine output folder under the data folder in turn and joins the paths removed from
 * them into one list.
 */
#include "render/render_leftovers.h"

#include "video/copy_leftovers.h"

namespace sorvane::render {

std::vector<std::filesystem::path> remove_abandoned_render_outputs(const std::filesystem::path& data_folder) {
  std::vector<std::filesystem::path> removed;
  for (const std::string_view folder : kEngineOutputFolders) {
    std::vector<std::filesystem::path> here =
        video::remove_abandoned_temporaries(data_folder / folder, true, "output", "render");
    // Appending keeps the results in the order of kEngineOutputFolders.
    removed.insert(removed.end(), here.begin(), here.end());
  }
  return removed;
}

}  // namespace sorvane::render
