#pragma once
// The static asset scope, from the platform's folder rules.
#include <filesystem>
#include <vector>

namespace sorvane::host {

// The per-application data folder (when known), the removable-media roots
// and the private temporary folder (left out, with a warning, when it cannot
// be made safe).
std::vector<std::filesystem::path> static_asset_roots();

}  // namespace sorvane::host
