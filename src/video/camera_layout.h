#pragma once
// Where the media of a camera card lie.
#include <filesystem>
#include <optional>
#include <vector>

#include "video/media_walk.h"

namespace sorvane::video {

struct CameraMediaLayout {
  std::vector<MediaScanRoot> roots;  // never empty

  bool operator==(const CameraMediaLayout&) const = default;
};

// A card with a DCIM folder (a link to one counts): that folder, recursive,
// even when it is empty. Otherwise the card's top level (not recursive) when
// media lie loose there, then each maker folder (100GOPRO, ...) holding media,
// recursive, in byte order of their names. None when nothing qualifies: the
// folder does not look like a camera card.
std::optional<CameraMediaLayout> camera_media_layout(const std::filesystem::path& card_root);

}  // namespace sorvane::video
