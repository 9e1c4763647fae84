#pragma once
// The folders the host needs from the platform, looked up in one place.
#include <filesystem>
#include <vector>

namespace sorvane::host {

// The per-application data folder (`video.sorvane.desktop`).
std::filesystem::path application_data_folder();

// The static asset scope: the per-application data folder, the
// removable-media roots and the private temporary folder.
std::vector<std::filesystem::path> static_asset_roots();

}  // namespace sorvane::host
