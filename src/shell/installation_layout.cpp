/*
 * Gathers the facts about this process that the installation commands work from: its executable,
 * candidate folders, removable roots, clock and process id.
 */
#include "shell/installation_layout.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/folders.h"

namespace sorvane::shell {
namespace {

const std::filesystem::path kSystemApplications = "/opt";

bool on_read_only_mount(const std::filesystem::path& path) {
  struct statvfs info {};
  // A failed query counts as not read-only.
  return ::statvfs(path.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

}  // namespace

InstallationLayout this_process_installation_layout() {
  InstallationLayout layout;
  std::error_code error;
  layout.executable = std::filesystem::read_symlink("/proc/self/exe", error);
  // The error overload keeps a failed read from throwing; the reason travels in the layout
  // instead.
  if (error) {
    layout.executable.clear();
    layout.executable_error = error.message();
  }
  const auto home = platform::home_dir();
  if (home) layout.applications_folders.push_back(*home / "Applications");
  layout.applications_folders.push_back(kSystemApplications);
  // Tests this process's actual permission on the folder. With neither write access nor a home
  // folder, `install_folder` stays unset.
  if (::access(kSystemApplications.c_str(), W_OK) == 0) {
    layout.install_folder = kSystemApplications;
  } else if (home) {
    layout.install_folder = *home / "Applications";
  }
  layout.removable_roots = platform::removable_media_roots();
  if (const auto data = platform::user_data_dir()) layout.desktop_entries_folder = *data / "applications";
  layout.on_read_only_mount = on_read_only_mount;
  layout.now = [] { return std::chrono::system_clock::now(); };
  layout.process_id = static_cast<long>(::getpid());
  return layout;
}

}  // namespace sorvane::shell
