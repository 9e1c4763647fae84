#pragma once
// The folders the service client keeps files in, inside the per-application
// data folder: `music`, `intros`, `outros`, `logos`.
#include "common/expected.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane::api {

// The per-application data folder, or "Failed to get app data dir: {cause}".
common::Expected<std::filesystem::path, std::string> app_data_folder();

// `name` inside the per-application data folder, created with any missing
// parents. Fails with "Failed to get app data dir: {cause}" or
// "{creation_failure}: {os error}".
common::Expected<std::filesystem::path, std::string> ensure_app_data_subfolder(std::string_view name,
                                                                             std::string_view creation_failure);

}  // namespace sorvane::api
