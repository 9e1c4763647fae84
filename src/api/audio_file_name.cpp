/*
 * Judges a file by its name alone, without opening it, matching the lower-cased extension against
 * a short list.
 */
#include "api/audio_file_name.h"

#include "common/ascii_case.h"
#include "common/utf8_text.h"

#include <algorithm>
#include <array>

namespace sorvane::api {
namespace {

constexpr std::array<std::string_view, 5> kAudioExtensions = {"mp3", "m4a", "wav", "aac", "flac"};

}  // namespace

bool is_audio_file_name(const std::filesystem::path& name) {
  std::string extension = name.extension().string();
  // The extension includes its dot, so "song." yields "." and is refused here, while "Song.MP3"
  // goes on as "mp3".
  if (extension.size() < 2 || !common::is_valid_utf8(extension)) return false;
  extension = common::ascii_lower(std::string_view(extension).substr(1));
  return std::find(kAudioExtensions.begin(), kAudioExtensions.end(), extension) != kAudioExtensions.end();
}

}  // namespace sorvane::api
