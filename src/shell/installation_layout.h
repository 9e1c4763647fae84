#pragma once
// Where the application runs from and where it installs to. The commands
// take this as a value, so tests can place everything in a temporary folder.
//
// On Linux the application is the self-contained folder `Sorvane.app`
// (kBundleExecutable plus the libraries and data it needs). The
// Applications folders are ~/Applications and /opt; the installation goes
// to /opt when this process may write there, else to ~/Applications.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::shell {

inline constexpr std::string_view kBundleName = "Sorvane.app";
// The program inside the bundle that a relaunch starts.
inline constexpr std::string_view kBundleExecutable = "bin/sorvane";

struct InstallationLayout {
  // The running executable as the system reports it; empty when it cannot
  // tell, with the reason in `executable_error`.
  std::filesystem::path executable;
  std::string executable_error;
  // A bundle below one of these counts as installed; each one's
  // `Sorvane.app` is accepted for a relaunch.
  std::vector<std::filesystem::path> applications_folders;
  // Where the installation puts `Sorvane.app`; none when no Applications
  // folder can take it.
  std::optional<std::filesystem::path> install_folder;
  // A bundle below one of these, or on a read-only mount, runs from a
  // removable medium rather than from an installed copy.
  std::vector<std::filesystem::path> removable_roots;
  std::function<bool(const std::filesystem::path&)> on_read_only_mount;
  // Where the installation registers the desktop's menu entry; none: not
  // registered.
  std::optional<std::filesystem::path> desktop_entries_folder;
  std::function<std::chrono::system_clock::time_point()> now;
  long process_id = 0;
};

// The layout of this process: /proc/self/exe, ~/Applications (when $HOME is
// set) and /opt, the removable-media roots, statvfs, the system clock and
// getpid().
InstallationLayout this_process_installation_layout();

}  // namespace sorvane::shell
