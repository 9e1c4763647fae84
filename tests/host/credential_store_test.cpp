// Where the sign-in token is kept: never in a file when no Secret Service
// runs, whether there is no session bus at all or a bus without one.
#include "../support/child_process.h"
#include "host/credential_store.h"
#include "../support/scoped_env.h"
#include "../support/temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace sorvane::host {
namespace {

namespace fs = std::filesystem;

// Round trip through `store`, and nothing written below `home`.
void expect_round_trip_in_memory(CredentialStore& store, const fs::path& home) {
  EXPECT_EQ(store.get("auth-token"), std::nullopt);
  store.set("auth-token", "secret-token-value");
  EXPECT_EQ(store.get("auth-token"), "secret-token-value");
  store.remove("auth-token");
  EXPECT_EQ(store.get("auth-token"), std::nullopt);
  EXPECT_TRUE(store.in_memory());
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    ADD_FAILURE() << "written to disk: " << entry.path();
  }
}

TEST(CredentialStoreTest, WithoutASessionBusTheTokenStaysInMemory) {
  sorvane::testing::TempFolder home;
  sorvane::testing::ScopedEnv env;
  env.set("HOME", home.path().string());
  env.set("XDG_DATA_HOME", (home.path() / "data").string());
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home.path() / "no-bus").string());
  env.set("DISPLAY", std::nullopt);  // no autolaunched bus either
  auto store = CredentialStore::for_service("video.sorvane.desktop");
  expect_round_trip_in_memory(*store, home.path());
}

// A private session bus on which no Secret Service runs (gnome-keyring is
// not installed here): the store must notice and fall back rather than fail.
TEST(CredentialStoreTest, ABusWithoutASecretServiceFallsBackToMemory) {
  if (!fs::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed";
  if (fs::exists("/usr/bin/gnome-keyring-daemon")) GTEST_SKIP() << "a Secret Service could be activated here";
  sorvane::testing::TempFolder home;
  const fs::path socket = home.path() / "bus";
  const fs::path config = home.path() / "bus.conf";
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:path="
                        << socket.string()
                        << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                           "<allow own=\"*\"/></policy></busconfig>\n";
  const pid_t bus = ::fork();
  ASSERT_GE(bus, 0);
  if (bus == 0) {
    ::execl("/usr/bin/dbus-daemon", "dbus-daemon", "--nofork", "--nopidfile",
            ("--config-file=" + config.string()).c_str(), nullptr);
    ::_exit(127);
  }
  for (int i = 0; i < 200 && !fs::exists(socket); ++i) ::usleep(10'000);
  ASSERT_TRUE(fs::exists(socket)) << "the private bus did not start";
  {
    sorvane::testing::ScopedEnv env;
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket.string());
    auto store = CredentialStore::for_service("video.sorvane.desktop");
    const fs::path data = home.path() / "data";
    fs::create_directories(data);
    env.set("HOME", data.string());
    expect_round_trip_in_memory(*store, data);
  }
  ::kill(bus, SIGTERM);
  ::waitpid(bus, nullptr, 0);
}

}  // namespace
}  // namespace sorvane::host
