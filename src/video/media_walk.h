#pragma once
// Walking the folders of a card for its media, and counting what they hold.
// Safe to run on several threads at once. The counts never fail: a folder or
// entry that cannot be read holds nothing for them (a card's count is a hint
// for the page, and a poll must not fail over one folder).
#include <cstdint>
#include <filesystem>
#include <vector>

#include "video/folder_walk.h"

namespace sorvane::video {

struct MediaScanRoot {
  std::filesystem::path path;
  bool recursive = false;  // false: only the folder's own entries

  bool operator==(const MediaScanRoot&) const = default;
};

// Calls `visit` for each regular file of the walk (folder_walk), in the file
// system's order. The root itself is followed when it is a link, and a root
// that is a file yields that file (its folder handle is then AT_FDCWD and its
// name the whole path); links below it are neither followed nor listed.
// Answers what could not be read; a root that does not exist holds nothing.
std::vector<WalkFailure> walk_regular_files(const MediaScanRoot& root, const WalkVisitor& visit);

// Media files (media_file_kind) under one root.
std::uint64_t count_media_in_roots(const MediaScanRoot& root);

struct MediaStats {
  std::uint64_t video_count = 0;
  std::uint64_t photo_count = 0;
  std::uint64_t media_bytes = 0;  // saturates at 2^64 - 1

  bool operator==(const MediaStats&) const = default;
};

// Adds one media file (by its name) of `size_bytes` to the stats; any other
// file changes nothing.
void count_media_file(MediaStats& stats, const std::filesystem::path& file, std::uint64_t size_bytes);

// Counts and total length of the media under every root.
MediaStats media_kind_stats_in_roots(const std::vector<MediaScanRoot>& roots);

// The same over the whole volume (recursive from its top), inside or outside
// DCIM.
MediaStats full_volume_media_fingerprint(const std::filesystem::path& volume);

}  // namespace sorvane::video
