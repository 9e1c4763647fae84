#include "shell/startup.h"

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/scoped_env.h"
#include "../support/temp_folder.h"

namespace sorvane::shell {
namespace {

TEST(ConfigBuilderThread, RunsWithAnEightMebibyteStack) {
  size_t stack = 0;
  std::string name;
  const AppConfig config = build_config_on_own_thread([&] {
    pthread_attr_t attributes;
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    return build_app_config();
  });
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_EQ(name, "config-builder");
  EXPECT_EQ(config.identifier, "video.sorvane.desktop");
  EXPECT_EQ(config.version, "1.6.0");
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.width, 1400);
  EXPECT_EQ(config.window.min_height, 700);
}

TEST(ConfigBuilderThread, FailureBecomesConfigBuildError) {
  try {
    build_config_on_own_thread([]() -> AppConfig { throw std::runtime_error("no page"); });
    FAIL() << "expected a failure";
  } catch (const ConfigBuildError& error) {
    EXPECT_STREQ(error.what(), "The generated configuration failed during creation: no page");
  }
}

// Runs the application's start-up up to its setup, in a process of its own
// (start-up installs the process's logging), with `folder` as its home and
// `folder`/data as the user's data folder.
void start_up_once(const std::filesystem::path& folder) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    sorvane::testing::ScopedEnv env;
    env.set("XDG_DATA_HOME", (folder / "data").string());
    env.set("HOME", folder.string());
    const int code = run([](const AppConfig&, const std::function<ManagedStates()>& setup) {
      setup();
      return 7;
    }, ConsoleStream::standard_error);
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// A copy a killed run left half-written in the imports is gone once the
// application has started again; the copies beside it stay.
TEST(StartUp, RemovesHalfWrittenCopiesAKilledRunLeftInTheImports) {
  namespace fs = std::filesystem;
  sorvane::testing::TempFolder folder;
  const fs::path card_folder = folder.path() / "data/video.sorvane.desktop/imports/CARD_2026-06-01T09-30-12-345Z";
  fs::create_directories(card_folder / "card_files/DCIM");
  std::ofstream(card_folder / "GX010001.MP4") << "a verified copy";
  std::ofstream(card_folder / ".GX010002.MP4.0a1b2c3d.partial") << "half a copy";
  std::ofstream(card_folder / "card_files/DCIM/.GOPR0003.GPR.ffffffff.partial") << "half a copy";

  start_up_once(folder.path());
  EXPECT_TRUE(fs::exists(card_folder / "GX010001.MP4"));
  EXPECT_FALSE(fs::exists(card_folder / ".GX010002.MP4.0a1b2c3d.partial"));
  EXPECT_FALSE(fs::exists(card_folder / "card_files/DCIM/.GOPR0003.GPR.ffffffff.partial"));
}

// So is a render's temporary output a kill -9 left in the renders folder;
// finished renders and files that only look alike stay.
TEST(StartUp, RemovesTheTemporaryOutputOfARenderAKilledRunLeft) {
  namespace fs = std::filesystem;
  sorvane::testing::TempFolder folder;
  const fs::path renders = folder.path() / "data/video.sorvane.desktop/renders";
  fs::create_directories(renders);
  fs::create_directories(folder.path() / "Videos");
  std::ofstream(renders / "Liam_1718000000000_ab12cd.mp4") << "a finished render";
  std::ofstream(renders / ".Noah_1718000000001_ef34ab.mp4.0a1b2c3d.partial") << "half a render";
  std::ofstream(renders / "Noah.mp4.partial") << "not the engine's name";
  std::ofstream(folder.path() / "Videos/.Noah.mp4.0a1b2c3d.partial") << "not the app's folder";

  start_up_once(folder.path());
  EXPECT_TRUE(fs::exists(renders / "Liam_1718000000000_ab12cd.mp4"));
  EXPECT_FALSE(fs::exists(renders / ".Noah_1718000000001_ef34ab.mp4.0a1b2c3d.partial"));
  EXPECT_TRUE(fs::exists(renders / "Noah.mp4.partial"));
  EXPECT_TRUE(fs::exists(folder.path() / "Videos/.Noah.mp4.0a1b2c3d.partial"));
}

}  // namespace
}  // namespace sorvane::shell
