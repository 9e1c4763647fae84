#include "video/media_walk.h"

#include <system_error>

#include "video/byte_count.h"
#include "video/media_kind.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

}  // namespace

void walk_regular_files(const MediaScanRoot& root,
                        const std::function<void(const fs::path&)>& visit) {
  std::error_code error;
  const fs::file_status root_status = fs::status(root.path, error);
  if (error) return;
  if (fs::is_regular_file(root_status)) {
    visit(root.path);
    return;
  }
  if (!fs::is_directory(root_status)) return;

  // An explicit stack rather than recursion: a card's depth is not ours to choose.
  std::vector<fs::path> pending{root.path};
  while (!pending.empty()) {
    const fs::path folder = std::move(pending.back());
    pending.pop_back();
    fs::directory_iterator entries(folder, error);
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
      std::error_code entry_error;
      const fs::file_status status = entries->symlink_status(entry_error);
      if (entry_error) continue;
      if (fs::is_regular_file(status)) {
        visit(entries->path());
      } else if (root.recursive && fs::is_directory(status)) {
        pending.push_back(entries->path());
      }
    }
    error.clear();
  }
}

std::uint64_t count_media_in_roots(const MediaScanRoot& root) {
  std::uint64_t count = 0;
  walk_regular_files(root, [&](const fs::path& file) {
    if (media_file_kind(file)) ++count;
  });
  return count;
}

MediaStats media_kind_stats_in_roots(const std::vector<MediaScanRoot>& roots) {
  MediaStats stats;
  for (const MediaScanRoot& root : roots) {
    walk_regular_files(root, [&](const fs::path& file) {
      const std::optional<MediaKind> kind = media_file_kind(file);
      if (!kind) return;
      ++(*kind == MediaKind::Video ? stats.video_count : stats.photo_count);
      std::error_code error;
      const std::uintmax_t size = fs::file_size(file, error);
      if (!error) stats.media_bytes = saturating_add(stats.media_bytes, size);
    });
  }
  return stats;
}

MediaStats full_volume_media_fingerprint(const fs::path& volume) {
  return media_kind_stats_in_roots({MediaScanRoot{volume, true}});
}

}  // namespace sorvane::video
