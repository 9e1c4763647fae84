#pragma once
// Which files count as music: by the extension alone (mp3, m4a, wav, aac,
// flac, any case); a name whose only dot leads it has none.
#include <filesystem>

namespace sorvane::api {

bool is_audio_file_name(const std::filesystem::path& name);

}  // namespace sorvane::api
