#pragma once
// Listing the videos and photos under a card's or folder's roots.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"
#include "shell/app_handle.h"
#include "video/media_files.h"
#include "video/media_walk.h"

namespace sorvane::video {

enum class ScanDepth {
  kFast,  // file-system facts only; no duration
  kFull,  // the engine's duration for each video; videos it cannot read are left out
};

// Every media file under `roots`: videos sorted by file name, photos by time
// stamp (both stable, byte order). Files whose metadata cannot be read are
// left out; folders that cannot be listed are left out with a warning naming
// them. With `app`, each listed file is granted to the page's asset scope
// (videos first). Logs one summary line naming `source_label` and one line
// per video. Runs the engine on the calling thread, one video at a time.
ScanResult scan_media_roots(const std::vector<MediaScanRoot>& roots, ScanDepth depth,
                            shell::AppHandle* app, std::string_view source_label);

// A folder (or a single media file) walked at every depth; the refusal of
// input_path_refusal when `path` lies outside what the page may read, else
// "Directory does not exist: {path}" when it cannot be reached.
common::Expected<ScanResult, std::string> scan_directory_for_media_inner(
    const std::string& path, ScanDepth depth, shell::AppHandle& app);

// Videos whose engine duration is known, in the order given, each with it.
// Asking the engine in sorted order keeps its calls in a stable order.
std::vector<VideoFile> probe_videos(const std::vector<std::filesystem::path>& paths);

// The path's metadata can be read (links followed). A text with a NUL names
// no file.
bool path_reachable(const std::string& path);

// Sorts paths by their file name text (stable, byte order), the order in
// which scans answer videos.
void sort_by_file_name(std::vector<std::filesystem::path>& paths);

}  // namespace sorvane::video
