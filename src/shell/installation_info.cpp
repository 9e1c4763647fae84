/*
 * Works out from path text alone whether the executable sits in a bundle, and whether that bundle
 * is installed or on a removable medium. The layout supplies the paths and the mount test, so the
 * only file-system access here is through that callback.
 */
#include "shell/installation_info.h"

#include <algorithm>

#include "common/json_writer.h"
#include "common/path_text.h"

namespace sorvane::shell {
namespace {

// Path components without the empty one a trailing slash adds.
std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> parts;
  for (const auto& part : path) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

bool lies_under_any(const std::filesystem::path& path, const std::vector<std::filesystem::path>& folders) {
  return std::any_of(folders.begin(), folders.end(),
                     [&](const std::filesystem::path& folder) { return path_lies_under(path, folder); });
}

}  // namespace

std::optional<std::filesystem::path> find_app_bundle(const std::filesystem::path& executable) {
  // Relative paths end at an empty parent, absolute ones at the root, which is its own parent and
  // needs the break.
  for (std::filesystem::path candidate = executable; !candidate.empty();) {
    if (candidate.extension() == ".app") return candidate;
    const auto parent = candidate.parent_path();
    if (parent == candidate) break;
    candidate = parent;
  }
  return std::nullopt;
}

bool path_lies_under(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const auto inner = components(path);
  const auto outer = components(folder);
  // An empty folder would otherwise match every path, and the size check keeps std::equal inside
  // `inner`. "/opt/" gives {"/", "opt"}, which leads {"/", "opt", "Sorvane.app"}; a path also lies
  // under itself.
  return !outer.empty() && outer.size() <= inner.size() &&
         std::equal(outer.begin(), outer.end(), inner.begin());
}

InstallationInfo installation_info(const InstallationLayout& layout) {
  InstallationInfo info;
  info.current_exe_path = common::path_to_text(layout.executable);
  const auto bundle = find_app_bundle(layout.executable);
  // Without a bundle both flags stay false.
  if (!bundle) return info;
  info.app_bundle_path = common::path_to_text(*bundle);
  // Must be set before the next step, which reads it.
  info.is_installed_in_applications = lies_under_any(*bundle, layout.applications_folders);
  // A read-only mount stands for a disk image, but an installed copy on a
  // read-only system volume is still installed.
  info.is_running_from_dmg =
      lies_under_any(*bundle, layout.removable_roots) ||
      (!info.is_installed_in_applications && layout.on_read_only_mount && layout.on_read_only_mount(*bundle));
  return info;
}

nlohmann::ordered_json get_installation_info() {
  return common::to_json_value(installation_info(this_process_installation_layout()));
}

}  // namespace sorvane::shell
