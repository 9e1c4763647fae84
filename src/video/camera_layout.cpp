/*
 * Decides which folders of a card to scan for media. A DCIM folder settles it at once; otherwise
 * the top level and the maker folders are each counted and kept only if they hold media.
 */
#include "video/camera_layout.h"

#include <algorithm>
#include <system_error>

#include "video/media_kind.h"

namespace sorvane::video {

namespace fs = std::filesystem;

std::optional<CameraMediaLayout> camera_media_layout(const fs::path& card_root) {
  std::error_code error;
  const fs::path dcim = card_root / "DCIM";
  if (fs::is_directory(dcim, error)) return CameraMediaLayout{{MediaScanRoot{dcim, true}}};

  CameraMediaLayout layout;
  const MediaScanRoot top_level{card_root, false};
  if (count_media_in_roots(top_level) > 0) layout.roots.push_back(top_level);

  std::vector<fs::path> maker_folders;
  fs::directory_iterator entries(card_root, error);
  // A listing error ends the loop, and the folders found until then are still used.
  for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
    std::error_code entry_error;
    // The status follows links, so a link to a folder counts; an entry that cannot be looked at is
    // passed over.
    if (fs::is_directory(entries->status(entry_error)) && !entry_error &&
        is_camera_folder_name(entries->path())) {
      maker_folders.push_back(entries->path());
    }
  }
  std::sort(maker_folders.begin(), maker_folders.end(),
            [](const fs::path& a, const fs::path& b) { return a.native() < b.native(); });
  for (const fs::path& folder : maker_folders) {
    const MediaScanRoot root{folder, true};
    if (count_media_in_roots(root) > 0) layout.roots.push_back(root);
  }
  if (layout.roots.empty()) return std::nullopt;
  return layout;
}

}  // namespace sorvane::video
