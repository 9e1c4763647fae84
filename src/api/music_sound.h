#pragma once
// Whether a file is music the app can play under an edit: the engine decodes
// a sound track from it. A text file, a key or a picture named .mp3 is not.
#include <optional>
#include <string>

namespace sorvane::api {

// Nothing when the engine decodes at least one measured window of sound from
// the start of the regular file at `path`, else why it is no music.
std::optional<std::string> no_sound_refusal(const std::string& path);

}  // namespace sorvane::api
