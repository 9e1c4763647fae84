/*
 * Decides from the last name of a path alone, not from the file's content. Exclusions are tested
 * before the extension, because a name such as "clip_final.mp4" would otherwise pass as a video.
 */
#include "video/media_kind.h"

#include <algorithm>
#include <string>

#include "common/ascii_case.h"
#include "common/utf8_text.h"
#include "video/path_pieces.h"

namespace sorvane::video {
namespace {

bool is_one_of(std::string_view text, std::initializer_list<std::string_view> choices) {
  return std::find(choices.begin(), choices.end(), text) != choices.end();
}

}  // namespace

std::optional<std::string_view> name_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // "a.b.mp4" gives "mp4"; "clip." gives an empty extension, which matches neither list.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::optional<MediaKind> media_file_kind(const std::filesystem::path& path) {
  const std::optional<std::string> name = last_name(path);
  if (!name || !common::is_valid_utf8(*name)) return std::nullopt;
  if (name->starts_with("._")) return std::nullopt;
  // `extension` below is a view into this string, which must outlive it. Lowered once,
  // "A_FINAL.MP4" is excluded and "DSC1.JPG" is a photo.
  const std::string lower = common::ascii_lower(*name);
  if (lower.ends_with("_preview.mp4") || lower.ends_with("_final.mp4")) return std::nullopt;
  const std::optional<std::string_view> extension = name_extension(lower);
  if (!extension) return std::nullopt;
  if (is_one_of(*extension, {"mp4", "mov", "avi", "mkv", "m4v"})) return MediaKind::Video;
  if (is_one_of(*extension, {"jpg", "jpeg", "png", "heic", "heif"})) return MediaKind::Photo;
  return std::nullopt;  // .lrv and .thm included
}

bool is_camera_folder_name(const std::filesystem::path& path) {
  const std::optional<std::string> name = last_name(path);
  // Eight bytes are three digits and a five-letter word, and the check keeps the offsets of 3
  // below in range. "100gopro" passes, "1000GOPRO" does not.
  if (!name || name->size() != 8 || !common::is_valid_utf8(*name)) return false;
  const bool digits = std::all_of(name->begin(), name->begin() + 3,
                                  [](char c) { return c >= '0' && c <= '9'; });
  return digits &&
         is_one_of(common::ascii_upper(name->substr(3)), {"GOPRO", "MEDIA", "MSDCF", "CANON", "NIKON"});
}

}  // namespace sorvane::video
