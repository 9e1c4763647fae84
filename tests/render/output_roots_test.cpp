#include "render/output_roots.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "../support/scoped_env.h"
#include "../support/temp_folder.h"

namespace sorvane::render {
namespace {

namespace fs = std::filesystem;

class OutputRoots : public ::testing::Test {
 protected:
  OutputRoots() {
    fs::create_directory(base / "run");
    env.set("XDG_DATA_HOME", (base / "data").string());
    env.set("HOME", (base / "home").string());
    env.set("SORVANE_VOLUMES_ROOT", (base / "volumes").string());
    env.set("XDG_RUNTIME_DIR", (base / "run").string());
  }
  testing::ScopedEnv env;
  testing::TempFolder temp;
  fs::path base = temp.path();
};

TEST_F(OutputRoots, DataHomeVolumesThenPrivateTemp) {
  EXPECT_EQ(render_output_roots(), (std::vector<fs::path>{base / "data/video.sorvane.desktop", base / "home",
                                                          base / "volumes", base / "run/sorvane"}));
}

TEST_F(OutputRoots, UnknownFoldersAreLeftOut) {
  env.set("XDG_DATA_HOME", std::nullopt);
  env.set("HOME", std::nullopt);
  EXPECT_EQ(render_output_roots(), (std::vector<fs::path>{base / "volumes", base / "run/sorvane"}));
}

TEST_F(OutputRoots, AnUnsafeTemporaryFolderIsLeftOut) {
  std::ofstream(base / "run/sorvane") << "not a folder";
  EXPECT_EQ(render_output_roots(),
            (std::vector<fs::path>{base / "data/video.sorvane.desktop", base / "home", base / "volumes"}));
}

TEST_F(OutputRoots, NeverTheSharedTemporaryFolder) {
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  const auto roots = render_output_roots();
  EXPECT_EQ(std::count(roots.begin(), roots.end(), fs::path("/tmp")), 0);
  EXPECT_EQ(roots.back(), fs::path("/tmp") / ("sorvane-" + std::to_string(geteuid())));
}

}  // namespace
}  // namespace sorvane::render
