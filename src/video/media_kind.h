#pragma once
// Which files on a card are media, and which folders are a camera maker's.
#include <filesystem>
#include <optional>
#include <string_view>

namespace sorvane::video {

enum class MediaKind { Video, Photo };

// Videos: mp4, mov, avi, mkv, m4v; photos: jpg, jpeg, png, heic, heif (any
// letter case). Not media: names starting "._" (macOS resource forks), the
// camera's proxies and thumbnails (.lrv, .thm), our own "*_preview.mp4" and
// "*_final.mp4" renders, names without an extension (".mov" alone has none)
// and names that are not valid UTF-8.
std::optional<MediaKind> media_file_kind(const std::filesystem::path& path);

// A maker folder such as 100GOPRO, 101MEDIA, 102MSDCF, 103CANON, 104NIKON:
// exactly three ASCII digits and one of those five words in any letter case.
bool is_camera_folder_name(const std::filesystem::path& path);

// The part of `name` after its last dot; none without a dot or when the only
// dot is the first character.
std::optional<std::string_view> name_extension(std::string_view name);

}  // namespace sorvane::video
