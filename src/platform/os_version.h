#pragma once
// The operating system's version, from os-release.
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane::platform {

// VERSION_ID of an os-release text (quotes removed, white space trimmed), or
// "unknown" when it has none.
std::string os_version_from_release(std::string_view os_release);

// The version of the running system: /etc/os-release, else
// /usr/lib/os-release; "unknown" when neither names one.
std::string os_version();

// How reports name the running system: "Linux {os_version}".
std::string os_name_and_version();

}  // namespace sorvane::platform
