#pragma once
// Which version an update package really is. The manifest that offers an
// update is not signed, so it can name any version; whoever controls it
// could otherwise roll installations back to an older signed release. What
// decides is the version the package's signature names, and the release
// file inside the package must say the same (it is what the installed
// program will report).
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane::host {

// The version in a trusted comment as packaging writes it:
// "sorvane <version>" followed by anything (the system and architecture).
// Throws std::runtime_error when the comment names no version.
std::string version_in_trusted_comment(std::string_view comment);

// Throws std::runtime_error naming both versions unless `signed_version` is
// the version the offer named and is newer than `running_version`.
void check_signed_version(std::string_view signed_version, std::string_view offered_version,
                          std::string_view running_version);

// Throws std::runtime_error naming both versions unless the release file of
// the unpacked `bundle` names `signed_version`; also when it has none.
void check_release_file_version(const std::filesystem::path& bundle, std::string_view signed_version);

}  // namespace sorvane::host
