#pragma once
// How a copy is named in its destination folder: after its source, and never
// over anything already there.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/expected.h"
#include "video/unique_fd.h"

namespace sorvane::video {

// The source's last piece with "/", ":", "\" and NUL replaced by "_";
// "media_file" when that is empty or white space only. None when the source
// has no last piece or it is not valid UTF-8.
std::optional<std::string> sanitised_copy_name(const std::filesystem::path& source);

// "{stem}_{n}.{extension}", or "{stem}_{n}" for a name without extension
// (a name ending in "." loses that dot): GX010001.MP4 -> GX010001_3.MP4.
std::string numbered_copy_name(std::string_view name, std::uint64_t n);

struct CreatedCopy {
  UniqueFd fd;  // open for reading and writing
  std::string name;
};

// Creates the copy's file under the first free name in the folder open as
// `folder`: the sanitised name, then numbers 2 to 9999, then the name
// numbered with `now_ms` (milliseconds since the epoch). Each name is taken
// with O_CREAT|O_EXCL|O_NOFOLLOW, so two jobs never share a file and any
// existing entry, a dangling link included, keeps its name. The errno of the
// first failure other than a taken name, or EEXIST when every name is taken.
common::Expected<CreatedCopy, int> create_free_copy(int folder, std::string_view name,
                                                    std::uint64_t now_ms);

}  // namespace sorvane::video
