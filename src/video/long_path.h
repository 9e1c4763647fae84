#pragma once
// Opening a file by a path of any length. The system refuses a path of
// PATH_MAX bytes or more whole (ENAMETOOLONG), yet a card can hold such paths
// and its copy keeps them: such a path is opened a folder at a time below its
// longest leading part that fits, each folder of the rest without following
// a link (those folders are the card's or were made by the copy).
#include <filesystem>

#include "video/unique_fd.h"

namespace sorvane::video {

// `::open(path, flags)` (close-on-exec added) for a path of any length; a
// closed handle with errno set on failure. A path that fits is opened as it
// always was.
UniqueFd open_any_length(const std::filesystem::path& path, int flags);

}  // namespace sorvane::video
