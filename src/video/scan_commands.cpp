#include "video/scan_commands.h"

#include <filesystem>
#include <system_error>

#include "common/utf8_text.h"
#include "video/asset_grant.h"
#include "video/camera_layout.h"
#include "video/media_kind.h"
#include "video/path_pieces.h"
#include "video/path_policy.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;

// A card is read as a folder the page names: inside the allowed roots or
// what the operator picked. The layout's own roots may be links (a DCIM
// link counts), so each is held to the same rule; one that leads outside
// is not listed.
CommandResult<ScanResult> scan_card(const shell::AppHandle& confinement, const std::string& drive_path,
                                    ScanDepth depth, shell::AppHandle* app, std::string_view label) {
  const std::vector<fs::path> roots = input_roots(confinement);
  if (auto refusal = read_path_refusal(drive_path, roots)) return common::unexpected(std::move(*refusal));
  std::optional<CameraMediaLayout> layout = camera_media_layout(drive_path);
  if (layout) {
    std::erase_if(layout->roots, [&](const MediaScanRoot& root) {
      return read_path_refusal(root.path.native(), roots).has_value();
    });
  }
  if (!layout || layout->roots.empty()) return common::unexpected("No camera media found on drive: " + drive_path);
  return scan_media_roots(layout->roots, depth, app, label);
}

// Lower-case as Unicode does for the letters a video extension can hold: ASCII
// and the Kelvin sign, whose lower case is "k".
std::string extension_lower(std::string_view extension) {
  std::string text = common::utf8_lossy(extension);
  std::string lower;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 3, "\u212A") == 0) {
      lower += 'k';
      i += 2;
    } else {
      const char c = text[i];
      lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
  }
  return lower;
}

bool passes_video_only_filter(const std::string& name) {
  if (common::is_valid_utf8(name) && name.size() >= 2) {
    if (name.starts_with("._") || name.ends_with("_preview.mp4") || name.ends_with("_final.mp4")) {
      return false;
    }
  }
  const std::optional<std::string_view> extension = name_extension(name);
  if (!extension) return false;
  const std::string lower = extension_lower(*extension);
  return lower == "mp4" || lower == "mov" || lower == "avi" || lower == "mkv" || lower == "m4v";
}

}  // namespace

CommandResult<ScanResult> scan_sd_card_for_media(shell::AppHandle& app,
                                                 const std::string& drive_path) {
  const std::optional<std::string> name = last_name(drive_path);
  const std::string label = name && common::is_valid_utf8(*name) ? *name : drive_path;
  return scan_card(app, drive_path, ScanDepth::kFast, &app, label);
}

CommandResult<std::vector<VideoFile>> scan_sd_card_for_videos(shell::AppHandle& app,
                                                              const std::string& drive_path) {
  auto scan = scan_card(app, drive_path, ScanDepth::kFull, nullptr, drive_path);
  if (!scan) return common::unexpected(std::move(scan).error());
  return std::move(scan->videos);
}

CommandResult<ScanResult> scan_directory_for_media(shell::AppHandle& app, const std::string& path) {
  return scan_directory_for_media_inner(path, ScanDepth::kFull, app);
}

CommandResult<ScanResult> scan_directory_for_media_fast(shell::AppHandle& app,
                                                        const std::string& path) {
  return scan_directory_for_media_inner(path, ScanDepth::kFast, app);
}

CommandResult<std::vector<VideoFile>> scan_directory_for_videos(shell::AppHandle& app,
                                                               const std::string& path) {
  const std::vector<fs::path> roots = input_roots(app);
  if (auto refusal = read_path_refusal(path, roots)) return common::unexpected(std::move(*refusal));
  if (!path_reachable(path)) return common::unexpected("Directory does not exist: " + path);
  std::vector<fs::path> candidates;
  std::error_code error;
  fs::directory_iterator entries(path, error);
  for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
    // Links are followed here, so a link to a file outside is left out.
    if (passes_video_only_filter(entries->path().filename().native()) &&
        !read_path_refusal(entries->path().native(), roots)) {
      candidates.push_back(entries->path());
    }
  }
  sort_by_file_name(candidates);
  std::vector<VideoFile> videos = probe_videos(candidates);
  for (const VideoFile& video : videos) allow_asset_file(app, video.path, "video-only scan");
  return videos;
}

}  // namespace sorvane::video
