#include "render/output_roots.h"

#include <gtest/gtest.h>

#include <filesystem>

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

// Only where the page keeps renders: never the home folder (where a render
// would replace the operator's own files), a card, or a temporary folder.
TEST_F(OutputRoots, OnlyTheRendersFolderOfTheDataFolder) {
  EXPECT_EQ(render_output_roots(), (std::vector<fs::path>{base / "data/video.sorvane.desktop/renders"}));
  EXPECT_TRUE(fs::is_directory(base / "data/video.sorvane.desktop/renders"));
}

TEST_F(OutputRoots, NoneWithoutADataFolder) {
  env.set("XDG_DATA_HOME", std::nullopt);
  env.set("HOME", std::nullopt);
  EXPECT_TRUE(render_output_roots().empty());
}

}  // namespace
}  // namespace sorvane::render
