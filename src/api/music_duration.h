#pragma once
// The length of a music file as the interface shows it.
#include <filesystem>

namespace sorvane::api {

// The engine's duration of the file in seconds; 0 when the engine gives none
// (a failure, or a value that is not a finite number), and 0 without asking
// the engine for anything but a regular file, which it could wait on forever.
double music_duration(const std::filesystem::path& file);

}  // namespace sorvane::api
