/*
 * Installs the running application bundle by copying it under a temporary name beside the target
 * and then renaming it into place. An installation already at the target is first renamed to a
 * dated backup, and that backup is put back if the last rename fails. The order matters: the
 * target is not touched until the copy is complete. Failures up to that last rename reject the
 * request, while a menu entry that cannot be registered is only logged.
 */
#include "shell/app_install.h"

#include <string>

#include "common/log.h"
#include "common/path_text.h"
#include "common/time_format.h"
#include "shell/desktop_entry.h"
#include "shell/folder_copy.h"
#include "shell/installation_info.h"
#include "shell/logged_rejection.h"

namespace sorvane::shell {
namespace {

namespace fs = std::filesystem;

bool something_at(const fs::path& path) {
  // symlink_status looks at the link itself, so a link whose destination is gone still counts as
  // something that occupies the name.
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));
}

std::string rename_error(const fs::path& from, const fs::path& to, const std::error_code& error) {
  return "rename " + common::path_to_text(from) + " to " + common::path_to_text(to) + ": " + error.message();
}

// The menu entry is a convenience: the installed copy runs without it, so a
// failure is logged and the installation still succeeds.
void register_menu_entry(const fs::path& installed, const InstallationLayout& layout) {
  if (!layout.desktop_entries_folder) return;
  if (const auto failure = register_desktop_entry(installed, *layout.desktop_entries_folder)) {
    log::logger(log::kShell)->warn("Sorvane is installed, but its menu entry is not: {}", *failure);
    return;
  }
  log::logger(log::kShell)->info("Registered the menu entry in {}", common::path_to_text(*layout.desktop_entries_folder));
}

}  // namespace

Answer install_app_bundle(const InstallationLayout& layout) {
  if (layout.executable.empty()) {
    return logged_rejection("Could not locate the running app: " +
                    (layout.executable_error.empty() ? std::string("unknown") : layout.executable_error));
  }
  const auto bundle = find_app_bundle(layout.executable);
  if (!bundle) return logged_rejection("Could not locate the Sorvane app bundle.");
  if (!layout.install_folder) {
    return logged_rejection("Could not copy Sorvane to Applications: no Applications folder "
                    "(HOME is not set and /opt is not writable)");
  }
  const fs::path target = *layout.install_folder / kBundleName;
  const std::string target_text = common::path_to_text(target);
  // Already running from the target: copying would move the running bundle aside, so only the menu
  // entry is registered again.
  if (*bundle == target) {
    register_menu_entry(target, layout);
    return resolve(target_text);
  }

  // Both names lie in the target's own folder, so the later renames stay within one directory.
  // Process 4242 copies to "Sorvane.app.installing.4242".
  const fs::path temporary = target.string() + ".installing." + std::to_string(layout.process_id);
  const fs::path backup = target.string() + ".backup." + common::utc_format(layout.now(), "%Y%m%d%H%M%S");
  log::logger(log::kShell)->info("Installing Sorvane from {} to {}", common::path_to_text(*bundle), target_text);

  std::error_code error;
  if (something_at(temporary)) {
    fs::remove_all(temporary, error);
    if (error) {
      return logged_rejection("Could not clear previous installer temp folder: " +
                      FileError{"remove", temporary, error.message()}.text());
    }
  }
  // A failed copy returns here with the earlier installation still under its usual name.
  if (const auto failure = copy_dir_recursive(*bundle, temporary)) {
    return logged_rejection("Could not copy Sorvane to Applications: " + failure->text());
  }
  if (something_at(target)) {
    fs::rename(target, backup, error);
    if (error) {
      return logged_rejection("Could not back up the existing Sorvane app: " + rename_error(target, backup, error));
    }
    log::logger(log::kShell)->info("Kept the previous installation as {}", common::path_to_text(backup));
  }
  fs::rename(temporary, target, error);
  if (error) {
    // Restores only when a backup exists and the target name is free. The separate error code
    // keeps `error` intact for the rejection below, which reports the failed install and not the
    // outcome of the restore.
    if (something_at(backup) && !something_at(target)) {
      std::error_code ignored;
      fs::rename(backup, target, ignored);
    }
    return logged_rejection("Could not move Sorvane into Applications: " + rename_error(temporary, target, error));
  }
  log::logger(log::kShell)->info("Installed Sorvane at {}", target_text);
  register_menu_entry(target, layout);
  return resolve(target_text);
}

Answer install_current_app_to_applications() { return install_app_bundle(this_process_installation_layout()); }

}  // namespace sorvane::shell
