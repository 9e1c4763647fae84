#pragma once
// What the application folder says about the release it holds. Packaging
// writes `share/sorvane/release.json` into the folder (the version, and the
// update endpoint and key the release trusts), so one build of the program
// can be packaged as any version; the package's signature covers the file.
// A program run from the build folder has no such file and uses its
// built-in values.
#include "common/expected.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::platform {

struct ReleaseInfo {
  std::string version;
  // The self-update endpoint with its "{{...}}" placeholders.
  std::optional<std::string> update_endpoint;
  // The Base64 text of the minisign public-key file updates must be signed with.
  std::optional<std::string> update_public_key;
};

// <folder of the program>/../share/sorvane/release.json
std::filesystem::path release_info_file(const std::filesystem::path& executable);

// Reads and checks a release file; the error names the cause.
common::Expected<ReleaseInfo, std::string> read_release_info(const std::filesystem::path& file);

// Whether `text` is a version such as "1.6.0" or "2.0.0-beta.1".
bool is_version_text(std::string_view text);

// The running program's release file, read once; nothing when the program
// has none (or it is unreadable, which is logged once).
const std::optional<ReleaseInfo>& this_release();

// The running release's version: its release file's, else the built-in one.
std::string_view app_version();

}  // namespace sorvane::platform
