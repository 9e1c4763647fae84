#pragma once
// The folder a verified copy writes into: resolved and confined to the
// allowed roots before anything is created, then opened (and made where
// missing) one folder at a time down from the root that contains it, never
// through a link. A refused destination leaves no folder behind anywhere.
#include <filesystem>
#include <string>
#include <vector>

#include "common/expected.h"
#include "video/unique_fd.h"

namespace sorvane::video {

struct DestinationFolder {
  std::filesystem::path path;  // canonical
  UniqueFd fd;                 // open on it
};

// The part of `destination` that exists is resolved by the file system (links
// followed); the missing rest is read by name, ".." stepping back a folder,
// as creating it would. Folders are made from the deepest one resolved, so a
// root still missing (the data folder on first use) is made too. Refusals:
// the path-policy texts ("Path is outside allowed directories", "Invalid
// path: path contains a NUL byte"), "Failed to resolve destination
// directory: {cause}" and "Failed to create destination directory: {cause}"
// (also "Not a directory" when a link or a file is met on the way down).
common::Expected<DestinationFolder, std::string> open_destination_folder(
    const std::string& destination, const std::vector<std::filesystem::path>& roots);

// The folder `relative` below the open folder `folder`, opened and made
// where missing one piece at a time, never through a link. The errno of the
// failure ("Not a directory" for a link or a file on the way).
common::Expected<UniqueFd, int> open_folder_below(int folder, const std::filesystem::path& relative);

}  // namespace sorvane::video
