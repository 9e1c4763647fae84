#pragma once
// The private per-user temporary folder: $XDG_RUNTIME_DIR/sorvane, or
// /tmp/sorvane-<uid> without a usable runtime folder.
#include <filesystem>

namespace sorvane::platform {

// Creates the folder when missing (mode 0700) and checks that it is a real
// folder (not a link), owned by this user and closed to others; a folder of
// ours with a wider mode is narrowed to 0700. Throws std::runtime_error naming
// the folder and the cause when it cannot be made safe.
std::filesystem::path private_temp_dir();

}  // namespace sorvane::platform
