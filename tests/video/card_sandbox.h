#pragma once
// A test's whole world in one folder: home, data and runtime folders, and
// the removable-media root whose entries are card folders (which the disk
// utility of the environment then takes for SD cards).
#include <filesystem>
#include <string>

#include "../support/scoped_env.h"
#include "../support/temp_folder.h"

namespace sorvane::video::testing {

class CardSandbox {
 public:
  CardSandbox() {
    std::filesystem::create_directories(home());
    std::filesystem::create_directories(volumes());
    std::filesystem::create_directories(path("runtime"));
    std::filesystem::permissions(path("runtime"), std::filesystem::perms::owner_all);
    env_.set("HOME", home().string());
    env_.set("XDG_DATA_HOME", path("data").string());
    env_.set("XDG_RUNTIME_DIR", path("runtime").string());
    env_.set("SORVANE_VOLUMES_ROOT", volumes().string());
  }

  std::filesystem::path path(const std::string& relative) const { return folder_.path() / relative; }
  std::filesystem::path home() const { return path("home"); }
  std::filesystem::path volumes() const { return path("volumes"); }
  std::filesystem::path card(const std::string& name) const { return volumes() / name; }
  // The folder the test's world lives in, outside every allowed root but
  // the ones under it.
  const std::filesystem::path& root() const { return folder_.path(); }

 private:
  sorvane::testing::TempFolder folder_;
  sorvane::testing::ScopedEnv env_;
};

}  // namespace sorvane::video::testing
