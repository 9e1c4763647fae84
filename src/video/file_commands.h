#pragma once
// The four file commands of the page: whether an entry exists and reading an
// image, inside the allowed roots (an entry's existence also inside what the
// operator picked); saving a picture and deleting a file, only where the app
// keeps what it makes (app_file_places.h). Each answers its value or an error
// text.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "common/expected.h"
#include "shell/app_handle.h"

namespace sorvane::video {

template <typename T>
using FileCommandResult = common::Expected<T, std::string>;

// [exists, size]; links followed, any failure reads as [false, 0]. A path
// outside the roots and the picked files is refused, never looked at.
FileCommandResult<nlohmann::json> check_file_exists(shell::AppHandle& app, const std::string& file_path);

// null; a missing file is success. Only a file the app made is deleted: in
// its data folder or private temporary folder, never on a removable volume.
FileCommandResult<nlohmann::json> delete_file(shell::AppHandle& app, const std::string& path);

// The file's bytes as Base64; only JPEG or PNG files inside the allowed
// roots or what the operator picked are read (input_path_refusal), and none
// larger than kMaxImageBytes. The type is checked before the file is read.
FileCommandResult<std::string> read_image_base64(shell::AppHandle& app, const std::string& path);
// Far above any camera's photo (a 100-megapixel JPEG is about 40 MB).
inline constexpr std::uint64_t kMaxImageBytes = 128ull << 20;

// Writes decoded JPEG or PNG bytes through a temporary sibling renamed over
// the target, so a failed save leaves the previous file whole. Only a
// picture the page's flows save: in the data folder's picture folders, under
// a .jpg/.jpeg/.png name matching the data, and only data that decodes whole
// as that picture. Answers the resolved path.
FileCommandResult<std::string> save_base64_image(shell::AppHandle& app, const std::string& path,
                                                 const std::string& data);

}  // namespace sorvane::video
