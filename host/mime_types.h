#pragma once
#include <filesystem>
#include <string_view>

namespace sorvane::host {

// The Content-Type for a file by its extension (case ignored); unknown
// kinds are "application/octet-stream" so the browser never guesses.
std::string_view mime_type_for(const std::filesystem::path& file);

}  // namespace sorvane::host
