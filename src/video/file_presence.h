#pragma once
// Whether a path the page sent names something the file system can describe.
#include <string>

namespace sorvane::video {

// True when the entry's metadata can be read, links followed; false when it
// does not exist or cannot be reached.
bool metadata_readable(const std::string& path);

}  // namespace sorvane::video
