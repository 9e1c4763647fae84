/*
 * Checks where per-user data, logs and removable media are looked for, steering the lookups
 * through environment variables alone. XDG_DATA_HOME and HOME decide the data folder, and the log
 * and application folders follow from it; USER and SORVANE_VOLUMES_ROOT decide the media roots.
 * Each test first sets the variables its results depend on, so the values of the machine running
 * it do not leak in.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include "../support/scoped_env.h"

namespace sorvane::platform {
namespace {

using Env = std::optional<std::string>;

TEST(Folders, PerUserDataFolderRules) {
  struct Case {
    Env xdg, home;
    Env expected;
  };
  // XDG_DATA_HOME counts only as an absolute path: "relative/data" and "" both fall through to
  // HOME and give /home/u/.local/share. An empty HOME is treated like an unset one, which leaves
  // no folder at all.
  for (const Case& c : {Case{"/x/data", "/home/u", "/x/data"},
                        Case{"relative/data", "/home/u", "/home/u/.local/share"},
                        Case{"", "/home/u", "/home/u/.local/share"},
                        Case{std::nullopt, "/home/u", "/home/u/.local/share"},
                        Case{std::nullopt, "", std::nullopt},
                        Case{std::nullopt, std::nullopt, std::nullopt}}) {
    testing::ScopedEnv env;
    env.set("XDG_DATA_HOME", c.xdg);
    env.set("HOME", c.home);
    const auto data = user_data_dir();
    EXPECT_EQ(data ? Env(data->string()) : std::nullopt, c.expected)
        << c.xdg.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

TEST(Folders, LogAndApplicationFolders) {
  testing::ScopedEnv env;
  env.set("XDG_DATA_HOME", "/x/data");
  EXPECT_EQ(log_file_path(), "/x/data/com.sorvane.desktop/logs/sorvane.log");
  // Log and application data use different folder names, com.sorvane.desktop and
  // video.sorvane.desktop, below the same data folder.
  EXPECT_EQ(app_data_dir(), std::filesystem::path("/x/data/video.sorvane.desktop"));
  // Recomputed at every call.
  env.set("XDG_DATA_HOME", "/y");
  EXPECT_EQ(log_file_path(), "/y/com.sorvane.desktop/logs/sorvane.log");
}

// The log path falls back to "." so that there is still a place to log to, while the other two
// lookups report nothing.
TEST(Folders, WithoutADataFolderTheLogIsBelowTheWorkingDirectory) {
  testing::ScopedEnv env;
  env.set("XDG_DATA_HOME", std::nullopt);
  env.set("HOME", std::nullopt);
  EXPECT_EQ(log_file_path().string(), "./com.sorvane.desktop/logs/sorvane.log");
  EXPECT_EQ(app_data_dir(), std::nullopt);
  EXPECT_EQ(home_dir(), std::nullopt);
}

TEST(Folders, RemovableMediaRoots) {
  testing::ScopedEnv env;
  env.set("USER", "flyer");
  env.set("SORVANE_VOLUMES_ROOT", std::nullopt);
  EXPECT_EQ(removable_media_roots(),
            (std::vector<std::filesystem::path>{"/media/flyer", "/run/media/flyer"}));
  env.set("SORVANE_VOLUMES_ROOT", "/tmp/cards");
  EXPECT_EQ(removable_media_roots(), std::vector<std::filesystem::path>{"/tmp/cards"});
  env.set("USER", std::nullopt);
  // An empty override counts as unset, so both standard roots come back.
  env.set("SORVANE_VOLUMES_ROOT", "");
  const auto roots = removable_media_roots();
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0].parent_path(), "/media");
  // Needed beside the parent check: with an empty user name the root would be "/media/", whose
  // parent path is also "/media".
  EXPECT_FALSE(roots[0].filename().empty());
}

}  // namespace
}  // namespace sorvane::platform
