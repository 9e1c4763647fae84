#pragma once
// Walking the folders of a card for its media, and counting what they hold.
// Safe to run on several threads at once; nothing here fails: an unreadable
// folder or entry holds nothing.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace sorvane::video {

struct MediaScanRoot {
  std::filesystem::path path;
  bool recursive = false;  // false: only the folder's own entries

  bool operator==(const MediaScanRoot&) const = default;
};

// Calls `visit` for each regular file of the walk, in the file system's
// order. The root itself is followed when it is a link (and a root that is a
// file yields that file); links below it are neither followed nor listed.
void walk_regular_files(const MediaScanRoot& root,
                        const std::function<void(const std::filesystem::path&)>& visit);

// Media files (media_file_kind) under one root.
std::uint64_t count_media_in_roots(const MediaScanRoot& root);

struct MediaStats {
  std::uint64_t video_count = 0;
  std::uint64_t photo_count = 0;
  std::uint64_t media_bytes = 0;  // saturates at 2^64 - 1

  bool operator==(const MediaStats&) const = default;
};

// Counts and total length of the media under every root; a file whose length
// cannot be read still counts, with 0 bytes.
MediaStats media_kind_stats_in_roots(const std::vector<MediaScanRoot>& roots);

// The same over the whole volume (recursive from its top), inside or outside
// DCIM: what a card must still hold to match its verified copy.
MediaStats full_volume_media_fingerprint(const std::filesystem::path& volume);

}  // namespace sorvane::video
