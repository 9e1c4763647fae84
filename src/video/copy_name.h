#pragma once
// How a copy is named in its destination folder: written under a temporary
// name, then moved to a name after its source once verified, never over
// anything already there.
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

// Creates the file a copy is written into, under a hidden temporary name in
// the folder open as `folder`: ".{name}.{8 hex digits}.partial" (the name
// cut to 200 bytes). The file is locked (flock) for as long as `fd` or a
// duplicate of it is open: that tells a copy still running from one a
// killed process left behind. Taken with O_CREAT|O_EXCL|O_NOFOLLOW. The
// errno of the failure.
common::Expected<CreatedCopy, int> create_temporary_copy(int folder, std::string_view name);

// Whether a folder entry's name is such a temporary copy's.
bool is_temporary_copy_name(std::string_view entry);

// Moves the temporary file `temporary` of `folder` to the first free name:
// `name`, then numbers 2 to 9999, then `name` numbered with `now_ms`
// (milliseconds since the epoch). Nothing already there is ever replaced: any
// existing entry, a dangling link included, keeps its name. The name taken,
// or the errno of the first failure other than a taken name (EEXIST when
// every name is taken).
common::Expected<std::string, int> place_copy(int folder, const std::string& temporary, std::string_view name,
                                              std::uint64_t now_ms);

}  // namespace sorvane::video
