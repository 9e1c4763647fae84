/*
 * Checks that ensure_data_subfolders makes what it can and steps over what it cannot, and that
 * run_setup_step returns its states even without a data folder.
 */
#include "shell/setup_step.h"

#include <fstream>

#include <gtest/gtest.h>

#include "../support/temp_folder.h"

namespace sorvane::shell {
namespace {

namespace fs = std::filesystem;

TEST(SetupStep, CreatesEverySubfolderWithMissingParents) {
  testing::TempFolder folder;
  // Neither "share" nor the folder below it exists yet.
  const fs::path app = folder.path() / "share/video.sorvane.desktop";
  ensure_data_subfolders(app);
  for (std::string_view name : kDataSubfolders) EXPECT_TRUE(fs::is_directory(app / name)) << name;
}

TEST(SetupStep, PlainFileNamedRendersCountsAsPresent) {
  testing::TempFolder folder;
  std::ofstream(folder.path() / "renders") << "not a folder";
  ensure_data_subfolders(folder.path());
  EXPECT_TRUE(fs::is_regular_file(folder.path() / "renders"));
  EXPECT_TRUE(fs::is_directory(folder.path() / "thumbnails"));
  EXPECT_TRUE(fs::is_directory(folder.path() / "imports"));  // the ones after it still made
}

TEST(SetupStep, ErrorsAreIgnoredAndTheRestGoesOn) {
  testing::TempFolder folder;
  // With a plain file in the parent's place no sub-folder can be made, so each attempt fails and
  // none may throw.
  std::ofstream(folder.path() / "app") << "a file where the data folder should be";
  EXPECT_NO_THROW(ensure_data_subfolders(folder.path() / "app"));
  const auto states = run_setup_step(std::nullopt);  // no data folder: no sub-folders, still done
  // Both states must be set even though no folder was given.
  ASSERT_TRUE(states.app_state && states.http_client);
}

}  // namespace
}  // namespace sorvane::shell
