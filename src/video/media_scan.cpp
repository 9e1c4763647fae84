/*
 * Walks the roots, splits the media into video and photo paths, and turns these into the two lists
 * of entries. All roots are walked before anything is sorted, so the order runs across them. Asset
 * grants come after the entries are built, so a file dropped on the way gets none. What could not
 * be read is gathered and logged, not returned as an error. Scanning a single folder checks the
 * path first and then takes the same route with one recursive root.
 */
#include "video/media_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>

#include "common/log.h"
#include "common/path_text.h"
#include "common/real_format.h"
#include "video/asset_grant.h"
#include "video/media_kind.h"
#include "video/path_pieces.h"
#include "video/path_policy.h"

namespace sorvane::video {

namespace fs = std::filesystem;

bool path_reachable(const std::string& path) {
  struct stat facts {};
  // The NUL search comes first because stat sees the text only up to a NUL: "/a", NUL, "b" would
  // be looked up as "/a".
  return path.find('\0') == std::string::npos && ::stat(path.c_str(), &facts) == 0;
}

void sort_by_file_name(std::vector<fs::path>& paths) {
  // Each name is worked out once, not once per comparison.
  std::vector<std::pair<std::string, fs::path>> keyed;
  keyed.reserve(paths.size());
  // Both arguments are evaluated before the pair is built, so the name is read while the path
  // still holds its text.
  for (fs::path& path : paths) keyed.emplace_back(last_name_text(path), std::move(path));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) paths[i] = std::move(keyed[i].second);
}

std::vector<VideoFile> probe_videos(const std::vector<fs::path>& paths) {
  std::vector<VideoFile> videos;
  for (const fs::path& path : paths) {
    auto video = get_video_file_info(path);
    // Drops a video for either reason: its metadata could not be read, or the engine gave no
    // duration.
    if (video && video->duration) videos.push_back(std::move(*video));
  }
  return videos;
}

ScanResult scan_media_roots(const std::vector<MediaScanRoot>& roots, ScanDepth depth,
                            shell::AppHandle* app, std::string_view source_label) {
  std::vector<fs::path> video_paths;
  std::vector<fs::path> photo_paths;
  std::vector<WalkFailure> unread;
  for (const MediaScanRoot& root : roots) {
    std::vector<WalkFailure> failures = walk_regular_files(root, [&](const WalkedFile& file) {
      if (const auto kind = media_file_kind(file.path)) {
        (*kind == MediaKind::Video ? video_paths : photo_paths).push_back(file.path);
      }
    });
    unread.insert(unread.end(), std::make_move_iterator(failures.begin()), std::make_move_iterator(failures.end()));
  }

  ScanResult result;
  // Photos are not sorted yet: their key, the time text, exists only once their entries are made.
  sort_by_file_name(video_paths);
  if (depth == ScanDepth::kFull) {
    result.videos = probe_videos(video_paths);
  } else {
    for (const fs::path& path : video_paths) {
      if (auto video = video_file_facts(path)) result.videos.push_back(std::move(*video));
    }
  }
  for (const fs::path& path : photo_paths) {
    if (auto photo = photo_file_facts(path)) result.photos.push_back(std::move(*photo));
  }
  // The text runs from year down to second in fixed-width fields, so byte order is time order.
  // Photos of the same second keep the order of the walk.
  std::stable_sort(result.photos.begin(), result.photos.end(),
                   [](const PhotoFile& a, const PhotoFile& b) { return a.created_at < b.created_at; });

  if (app != nullptr) {
    for (const VideoFile& video : result.videos) {
      allow_asset_file(*app, video.path, "import scan video");
    }
    for (const PhotoFile& photo : result.photos) {
      allow_asset_file(*app, photo.path, "import scan photo");
    }
  }

  auto logger = log::logger(log::kVideo);
  logger->info("📂 Import scan ({}): {} videos, {} photos from {}",
               depth == ScanDepth::kFull ? "full" : "fast", result.videos.size(),
               result.photos.size(), source_label);
  // The list goes on without what could not be read; the copy of the card
  // and its format refuse over the same folders, naming them.
  if (!unread.empty()) {
    logger->warn("Import scan of {} could not read {}", source_label, walk_failures_text(unread));
  }
  for (const VideoFile& video : result.videos) {
    // Megabytes are decimal here: 12,345,678 bytes are logged as 12.3 MB. A fast scan knows no
    // duration and logs zero.
    logger->info("  📹 {} ({} MB, {}s)", video.filename,
                 common::format_fixed(static_cast<double>(video.size_bytes) / 1'000'000.0, 1),
                 common::format_real(video.duration.value_or(0.0)));
  }
  return result;
}

common::Expected<ScanResult, std::string> scan_directory_for_media_inner(const std::string& path,
                                                                         ScanDepth depth,
                                                                         shell::AppHandle& app) {
  // Asked before the stat below, so that this function looks up existence only for paths the page
  // may read.
  if (auto refusal = input_path_refusal(path, app)) return common::unexpected(std::move(*refusal));
  if (!path_reachable(path)) return common::unexpected("Directory does not exist: " + path);
  const std::string label(common::last_path_component(path));
  return scan_media_roots({MediaScanRoot{path, true}}, depth, &app, label);
}

}  // namespace sorvane::video
