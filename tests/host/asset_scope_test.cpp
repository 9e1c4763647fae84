/*
 * Checks which paths a scope built from root folders lets through, against a real folder tree made
 * afresh for each test. `resolve` gives back the canonical path of an admitted file and an empty
 * optional otherwise, so the verdict falls on where dots and links lead, not on how the path is
 * spelled. `allow_file` adds single files from outside the roots. The last test takes the prefix
 * comparison on its own, with plain path strings.
 */
#include "host/asset_scope.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>

namespace sorvane::host {
namespace {
namespace fs = std::filesystem;

class AssetScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep runs side by side apart; clearing the folder first
    // drops what a broken-off run under the same id left.
    base_ = fs::temp_directory_path() /
            ("asset_scope_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(root_ = base_ / "root");
    fs::create_directories(base_ / "root2");
    fs::create_directories(base_ / "outside");
    touch(root_ / "clip.mp4");
    touch(base_ / "root2" / "clip.mp4");
    touch(base_ / "outside" / "secret.txt");
  }
  void TearDown() override { fs::remove_all(base_); }

  static void touch(const fs::path& file) { std::ofstream(file) << "x"; }

  fs::path base_;
  fs::path root_;
};

TEST_F(AssetScopeTest, AdmitsOnlyExistingFilesInsideARoot) {
  // A root that does not exist must neither make the constructor throw nor spoil the root beside
  // it.
  AssetScope scope({root_, base_ / "missing-root"});
  struct Case {
    std::string path;
    bool admitted;
  };
  // Folding `sub/..` as text would leave the existing clip.mp4 and wrongly admit it. The length 14
  // takes in the NUL after the 13 characters of `/etc/hostname`, which a C call would read as the
  // string's end.
  const Case cases[] = {
      {(root_ / "clip.mp4").string(), true},
      {(root_ / "sub" / ".." / "clip.mp4").string(), false},  // sub does not exist
      {(root_ / "." / "clip.mp4").string(), true},
      {(root_ / ".." / "outside" / "secret.txt").string(), false},
      {(base_ / "root2" / "clip.mp4").string(), false},  // a sibling sharing the text prefix
      {(base_ / "outside" / "secret.txt").string(), false},
      {(root_ / "missing.mp4").string(), false},
      {"root/clip.mp4", false},  // relative
      {"", false},
      {std::string("/etc/hostname\0", 14), false},
      {"/etc/passwd", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scope.resolve(c.path).has_value(), c.admitted) << c.path;
  }
  // The expected path is canonical too, since the temporary folder may itself lie behind a link.
  EXPECT_EQ(scope.resolve((root_ / "clip.mp4").string()), fs::canonical(root_ / "clip.mp4"));
}

TEST_F(AssetScopeTest, FollowsLinksAndJudgesWhereTheyLead) {
  fs::create_symlink(base_ / "outside" / "secret.txt", root_ / "escape.txt");
  fs::create_symlink(base_ / "outside", root_ / "escape-dir");
  fs::create_symlink(root_ / "clip.mp4", base_ / "outside" / "way-in.mp4");
  AssetScope scope({root_});
  EXPECT_FALSE(scope.resolve((root_ / "escape.txt").string()));
  EXPECT_FALSE(scope.resolve((root_ / "escape-dir" / "secret.txt").string()));
  // A link from elsewhere into a root leads to an admitted file.
  EXPECT_EQ(scope.resolve((base_ / "outside" / "way-in.mp4").string()),
            fs::canonical(root_ / "clip.mp4"));
}

TEST_F(AssetScopeTest, ARootReachedThroughALinkStillCounts) {
  fs::create_symlink(root_, base_ / "root-link");
  AssetScope scope({base_ / "root-link"});
  EXPECT_TRUE(scope.resolve((root_ / "clip.mp4").string()));
}

TEST_F(AssetScopeTest, AGrantAdmitsThatOneFileOnly) {
  touch(base_ / "outside" / "other.txt");
  AssetScope scope({root_});
  const fs::path granted = base_ / "outside" / "secret.txt";
  // Refused before the grant, so the success below can come from `allow_file` alone.
  EXPECT_FALSE(scope.resolve(granted.string()));
  scope.allow_file(granted);
  EXPECT_EQ(scope.resolve(granted.string()), fs::canonical(granted));
  EXPECT_EQ(scope.resolve((base_ / "outside" / ".." / "outside" / "secret.txt").string()),
            fs::canonical(granted));
  EXPECT_FALSE(scope.resolve((base_ / "outside" / "other.txt").string()));
  // A grant does not reach up to the folder that holds the file.
  EXPECT_FALSE(scope.resolve((base_ / "outside").string()));
}

TEST_F(AssetScopeTest, GrantingAMissingFileFailsWithItsCause) {
  AssetScope scope({root_});
  try {
    scope.allow_file(base_ / "outside" / "nothing.mp4");
    FAIL() << "granted a missing file";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("nothing.mp4"), std::string::npos) << e.what();
  }
}

TEST(PathIsWithin, ComparesWholeComponents) {
  EXPECT_TRUE(path_is_within("/Users/op", "/Users/op"));
  EXPECT_TRUE(path_is_within("/Users/op/x/y.mp4", "/Users/op"));
  EXPECT_TRUE(path_is_within("/Users/op/x", "/Users/op/"));
  // As plain text `/Users/op2/x` starts with `/Users/op`; as components `op2` and `op` differ.
  EXPECT_FALSE(path_is_within("/Users/op2/x", "/Users/op"));
  EXPECT_FALSE(path_is_within("/Users", "/Users/op"));
  EXPECT_TRUE(path_is_within("/anything", "/"));
}

}  // namespace
}  // namespace sorvane::host
