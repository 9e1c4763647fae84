#pragma once
// Opening a file named from outside. A named pipe, a device or a socket there
// would block the first read (or the open itself) for ever and hold the
// thread; only a regular file is opened, and the open never waits.
#include <cstdint>
#include <string>
#include <vector>

#include "common/expected.h"

namespace sorvane::common {

// The text of a path that names something other than a regular file.
inline constexpr const char* kNotRegularFileText = "not a regular file";

// A read-only descriptor of the regular file `path` names (links followed),
// which the caller closes; the error is the OS's text of the failed open, or
// kNotRegularFileText.
Expected<int, std::string> open_regular_file(const std::string& path);

// The whole content of the regular file `path` names; errors as above, or the
// OS's text of a failed read.
Expected<std::vector<std::uint8_t>, std::string> read_regular_file(const std::string& path);

}  // namespace sorvane::common
