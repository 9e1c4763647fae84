#pragma once
// `get_installation_info`: where the running application was started from.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <type_traits>

#include "common/json_fields.h"

#include "shell/installation_layout.h"

namespace sorvane::shell {

struct InstallationInfo {
  std::string current_exe_path;                // empty when the system cannot tell
  std::optional<std::string> app_bundle_path;  // the `.app` folder holding it
  bool is_running_from_dmg = false;            // from a removable medium or read-only mount
  bool is_installed_in_applications = false;
};

constexpr auto json_record_of(std::type_identity<InstallationInfo>) {
  using namespace common;
  return json_record("InstallationInfo",
                     required_field("current_exe_path", &InstallationInfo::current_exe_path),
                     optional_field("app_bundle_path", &InstallationInfo::app_bundle_path),
                     required_field("is_running_from_dmg", &InstallationInfo::is_running_from_dmg),
                     required_field("is_installed_in_applications", &InstallationInfo::is_installed_in_applications));
}

// The nearest of `executable` and its parents whose last component has the
// extension `app` (exactly, lower case); none when there is no such folder.
std::optional<std::filesystem::path> find_app_bundle(const std::filesystem::path& executable);

// Whether `path`'s leading components are `folder`'s (no resolution: a
// folder "/opt2" does not lie under "/opt").
bool path_lies_under(const std::filesystem::path& path, const std::filesystem::path& folder);

InstallationInfo installation_info(const InstallationLayout& layout);

// The command: installation_info of this process as its JSON record. Never
// fails.
nlohmann::ordered_json get_installation_info();

}  // namespace sorvane::shell
