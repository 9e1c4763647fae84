/*
 * Hands each regular file under a root to a visitor; only the root itself is judged here, and
 * folders go on to walk_folder. The counters are visitors over the same walk that classify by
 * name. They discard the returned failures, so an unreadable folder lowers a count without an
 * error.
 */
#include "video/media_walk.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "video/byte_count.h"
#include "video/media_kind.h"

namespace sorvane::video {

namespace fs = std::filesystem;

std::vector<WalkFailure> walk_regular_files(const MediaScanRoot& root, const WalkVisitor& visit) {
  struct stat facts {};
  if (::stat(root.path.c_str(), &facts) != 0) {
    // Other errors, such as a denied permission, are reported so that a scan can name the root in
    // its warning.
    if (errno == ENOENT) return {};
    return {WalkFailure{root.path, errno}};
  }
  if (S_ISREG(facts.st_mode)) {
    visit(WalkedFile{AT_FDCWD, root.path.native(), root.path, facts});
    return {};
  }
  // A root that is neither file nor folder, such as a device or socket, yields nothing and is no
  // failure.
  if (!S_ISDIR(facts.st_mode)) return {};
  return walk_folder(root.path, WalkScope{root.recursive, {}}, visit);
}

std::uint64_t count_media_in_roots(const MediaScanRoot& root) {
  std::uint64_t count = 0;
  walk_regular_files(root, [&](const WalkedFile& file) {
    if (media_file_kind(file.path)) ++count;
  });
  return count;
}

void count_media_file(MediaStats& stats, const fs::path& file, std::uint64_t size_bytes) {
  const std::optional<MediaKind> kind = media_file_kind(file);
  if (!kind) return;
  ++(*kind == MediaKind::Video ? stats.video_count : stats.photo_count);
  stats.media_bytes = saturating_add(stats.media_bytes, size_bytes);
}

MediaStats media_kind_stats_in_roots(const std::vector<MediaScanRoot>& roots) {
  // One total for all roots: a file reached through two overlapping roots counts twice.
  MediaStats stats;
  for (const MediaScanRoot& root : roots) {
    walk_regular_files(root, [&](const WalkedFile& file) {
      count_media_file(stats, file.path, static_cast<std::uint64_t>(file.facts.st_size));
    });
  }
  return stats;
}

MediaStats full_volume_media_fingerprint(const fs::path& volume) {
  return media_kind_stats_in_roots({MediaScanRoot{volume, true}});
}

}  // namespace sorvane::video
