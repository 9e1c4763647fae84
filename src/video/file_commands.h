#pragma once
// The four file commands of the page: whether an entry exists (no path
// policy), and deleting, reading and saving an image inside the allowed
// roots. Each answers its value or an error text.
#include <nlohmann/json.hpp>

#include <string>

#include "common/expected.h"
#include "shell/app_handle.h"

namespace sorvane::video {

template <typename T>
using FileCommandResult = common::Expected<T, std::string>;

// [exists, size]; links followed, any failure reads as [false, 0].
nlohmann::json check_file_exists(const std::string& file_path);

// null; a missing file is success.
FileCommandResult<nlohmann::json> delete_file(shell::AppHandle& app, const std::string& path);

// The file's bytes as Base64; only JPEG or PNG files are read.
FileCommandResult<std::string> read_image_base64(shell::AppHandle& app, const std::string& path);

// Writes decoded JPEG or PNG bytes through a temporary sibling renamed over
// the target, so a failed save leaves the previous file whole. Answers the
// resolved path.
FileCommandResult<std::string> save_base64_image(shell::AppHandle& app, const std::string& path,
                                                 const std::string& data);

}  // namespace sorvane::video
