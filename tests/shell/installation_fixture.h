#pragma once
// A temporary world for the installation commands: a removable medium, a
// home folder with Applications, a system Applications folder, and a
// bundle to install.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "../support/temp_folder.h"
#include "shell/installation_layout.h"

namespace sorvane::testing {

inline void write_file(const std::filesystem::path& file, const std::string& text, mode_t mode = 0644) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
  chmod(file.c_str(), mode);
}

inline std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class InstallationWorld {
 public:
  std::filesystem::path media() const { return root() / "media"; }
  std::filesystem::path home_applications() const { return root() / "home" / "Applications"; }
  std::filesystem::path system_applications() const { return root() / "opt"; }
  const std::filesystem::path& root() const { return folder_.path(); }

  // A layout whose executable is `bundle`/bin/sorvane, installing into the
  // home folder's Applications, at a fixed time, as process 4242.
  shell::InstallationLayout layout_for(const std::filesystem::path& bundle) const {
    shell::InstallationLayout layout;
    layout.executable = bundle / "bin" / "sorvane";
    layout.applications_folders = {home_applications(), system_applications()};
    layout.install_folder = home_applications();
    layout.removable_roots = {media()};
    layout.on_read_only_mount = [](const std::filesystem::path&) { return false; };
    layout.now = [] { return std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} + std::chrono::hours{9} +
                             std::chrono::minutes{26} + std::chrono::seconds{53}; };
    layout.process_id = 4242;
    return layout;
  }

  // A bundle with an executable, a library behind a relative link, private
  // data and a link to an absolute path that does not exist.
  std::filesystem::path make_bundle(const std::filesystem::path& bundle, const std::string& version) const {
    write_file(bundle / "bin" / "sorvane", "#!/bin/sh\necho " + version + "\n", 0755);
    write_file(bundle / "lib" / "libengine.so.1", "engine " + version, 0644);
    write_file(bundle / "share" / "private.dat", "secret", 0600);
    std::filesystem::create_symlink("libengine.so.1", bundle / "lib" / "libengine.so");
    std::filesystem::create_symlink("/nonexistent/fonts", bundle / "share" / "fonts");
    return bundle;
  }

 private:
  TempFolder folder_;
};

}  // namespace sorvane::testing
