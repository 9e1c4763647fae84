/*
 * Checks that the private temporary folder is usable by its owner alone, whatever is already at
 * its path. The fixture points XDG_RUNTIME_DIR at a fresh folder, and each test prepares what
 * private_temp_dir finds there: nothing, a folder with a wide mode, a link or another user's
 * folder. The last test leaves that folder and uses the real /tmp.
 */
#include "platform/private_temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../support/scoped_env.h"
#include "../support/temp_folder.h"

namespace sorvane::platform {
namespace {

namespace fs = std::filesystem;

// lstat describes a link itself, not its target. The mask drops the file type but keeps the set-id
// and sticky bits, so a comparison with 0700 covers those too.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

class PrivateTempDir : public ::testing::Test {
 protected:
  PrivateTempDir() { env.set("XDG_RUNTIME_DIR", runtime.path().string()); }
  testing::ScopedEnv env;
  testing::TempFolder runtime;
};

TEST_F(PrivateTempDir, CreatedClosedToOthers) {
  const fs::path folder = private_temp_dir();
  EXPECT_EQ(folder, runtime.path() / "sorvane");
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(private_temp_dir(), folder);  // an existing one is reused
}

TEST_F(PrivateTempDir, WideModeIsNarrowed) {
  ASSERT_EQ(mkdir((runtime.path() / "sorvane").c_str(), 0777), 0);
  // mkdir's mode is reduced by the umask, for example 0777 to 0755 under 022; chmod sets the full
  // width.
  chmod((runtime.path() / "sorvane").c_str(), 0777);
  private_temp_dir();
  EXPECT_EQ(mode_of(runtime.path() / "sorvane"), 0700u);
}

// The target is an ordinary folder of the same user, so the refusal can only come from the link.
TEST_F(PrivateTempDir, LinkIsRefusedNotFollowed) {
  fs::create_directory(runtime.path() / "elsewhere");
  fs::create_directory_symlink(runtime.path() / "elsewhere", runtime.path() / "sorvane");
  EXPECT_THROW(private_temp_dir(), std::runtime_error);
}

TEST_F(PrivateTempDir, FolderOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
  ASSERT_EQ(mkdir((runtime.path() / "sorvane").c_str(), 0700), 0);
  ASSERT_EQ(chown((runtime.path() / "sorvane").c_str(), 65534, 65534), 0);
  // Caught by hand rather than with EXPECT_THROW because the reason in the message is checked as
  // well.
  try {
    private_temp_dir();
    FAIL() << "expected a refusal";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("owned by another user"), std::string::npos) << error.what();
  }
}

TEST_F(PrivateTempDir, WithoutRuntimeFolderUsesTmpPerUser) {
  env.set("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(private_temp_dir(), fs::path("/tmp/sorvane-" + std::to_string(geteuid())));
  // A runtime folder that does not exist is treated like an unset one; for user id 1000 both give
  // /tmp/sorvane-1000.
  env.set("XDG_RUNTIME_DIR", (runtime.path() / "missing").string());
  EXPECT_EQ(private_temp_dir(), fs::path("/tmp/sorvane-" + std::to_string(geteuid())));
}

}  // namespace
}  // namespace sorvane::platform
