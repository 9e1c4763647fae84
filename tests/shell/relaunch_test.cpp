/*
 * Checks which paths relaunch_installed_app accepts, what it starts and when it asks the
 * application to exit, and then tests spawn_detached with a real script. The fixture calls it as
 * if the program ran from the bundle on the media, with a launcher that only records the
 * executable and a delay of zero. The exit request arrives on another thread, so a test that
 * expects it waits on the handle's future.
 */
#include "shell/relaunch.h"

#include <sys/wait.h>

#include <atomic>
#include <future>

#include <gtest/gtest.h>

#include "installation_fixture.h"

namespace sorvane::shell {
namespace {

namespace fs = std::filesystem;
using testing::InstallationWorld;

// Records the exit the relaunch asks for. Kept alive for the whole run,
// because the delayed exit thread is detached and holds a reference.
class RecordingAppHandle final : public AppHandle {
 public:
  void emit(std::string_view, const nlohmann::json&) override {}
  void allow_asset_file(const fs::path&) override {}
  void exit(int code) override {
    // Counted before the promise is set, so a test woken by the future already sees this call. A
    // second exit would be counted too, and set_value would then throw.
    exit_calls.fetch_add(1);
    exited.set_value(code);
  }
  std::atomic<int> exit_calls{0};
  std::promise<int> exited;
};

class Relaunch : public ::testing::Test {
 protected:
  Answer relaunch(const std::string& app_path) {
    return relaunch_installed_app(
        *app, app_path, world.layout_for(world.media() / "Sorvane.app"),
        [this](const fs::path& executable) {
          // Throws before recording, so a failed launch leaves `launched` empty.
          if (launch_failure) throw std::runtime_error(launch_failure);
          launched.push_back(executable);
        },
        std::chrono::milliseconds(0));
  }
  fs::path installed() const { return world.home_applications() / "Sorvane.app"; }

  InstallationWorld world;
  RecordingAppHandle* app = new RecordingAppHandle;  // never freed: see above
  std::vector<fs::path> launched;
  // Set by a test to make the launcher fail with this text; null lets it succeed.
  const char* launch_failure = nullptr;
};

TEST_F(Relaunch, StartsTheInstalledExecutableThenExits) {
  world.make_bundle(installed(), "v1");  // the system location does not exist and is skipped
  auto exited = app->exited.get_future();
  // The trailing slash is accepted, and the launched path is built from the resolved bundle
  // without it.
  const Answer answer = relaunch(installed().string() + "/");
  ASSERT_TRUE(answer.resolved) << answer.value;
  EXPECT_TRUE(answer.value.is_null());
  EXPECT_EQ(launched, std::vector<fs::path>{fs::canonical(installed()) / "bin" / "sorvane"});
  // The bounded wait turns a missing exit into a failure; without it, get() below would block for
  // ever.
  ASSERT_EQ(exited.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(exited.get(), 0);
  EXPECT_EQ(app->exit_calls.load(), 1);
}

TEST_F(Relaunch, AcceptsALinkToAnAcceptedLocation) {
  world.make_bundle(world.system_applications() / "Sorvane.app", "v1");
  // The link itself lies outside the accepted locations, so acceptance must depend on where it
  // leads.
  fs::create_symlink(world.system_applications() / "Sorvane.app", world.root() / "shortcut.app");
  EXPECT_TRUE(relaunch((world.root() / "shortcut.app").string()).resolved);
  EXPECT_EQ(launched.size(), 1u);
}

TEST_F(Relaunch, RefusesPathsOutsideTheAcceptedLocations) {
  world.make_bundle(installed(), "v1");
  // A genuine bundle in the wrong place, so the refusal is about location and not about content.
  const fs::path other = world.make_bundle(world.media() / "Sorvane.app", "v2");
  const std::string expected = "Refusing to open an unexpected app path";
  EXPECT_EQ(relaunch(other.string()).value, expected);
  // The text begins with the accepted path but climbs out of it to the media folder, which a plain
  // prefix comparison would let through. The next two lines go one level below and one above the
  // bundle: only the bundle itself is accepted.
  EXPECT_EQ(relaunch((installed() / ".." / ".." / ".." / "media" / "Sorvane.app").string()).value, expected);
  EXPECT_EQ(relaunch((installed() / "bin").string()).value, expected);
  EXPECT_EQ(relaunch(world.home_applications().string()).value, expected);

  // Elsewhere, whether something is there or not, the answer is the same.
  EXPECT_EQ(relaunch((world.root() / "nowhere" / "Sorvane.app").string()).value, expected);
  EXPECT_EQ(relaunch("").value, expected);
  // An install location is told missing.
  const Answer missing = relaunch((world.system_applications() / "Sorvane.app").string());
  // The system bundle was never created in this test, but its location is an accepted one, so the
  // answer names the real cause.
  EXPECT_EQ(missing.value, "Could not resolve installed Sorvane app path: No such file or directory");

  EXPECT_TRUE(launched.empty());
  EXPECT_EQ(app->exit_calls.load(), 0);
}

TEST_F(Relaunch, FailedStartAnswersAndKeepsRunning) {
  world.make_bundle(installed(), "v1");
  launch_failure = "start /x: No such file or directory";
  // The launcher's own message is passed on behind a fixed prefix, and no exit is requested, so
  // the user keeps the running application.
  EXPECT_EQ(relaunch(installed().string()).value,
            "Could not open installed Sorvane app: start /x: No such file or directory");
  EXPECT_EQ(app->exit_calls.load(), 0);
}

TEST(SpawnDetached, StartsByAbsolutePathOnly) {
  testing::TempFolder folder;
  const fs::path program = folder.path() / "bin" / "sorvane";
  // The script writes its marker beside itself by way of $0, so the marker also shows which path
  // was started.
  testing::write_file(program, "#!/bin/sh\necho started > \"$(dirname \"$0\")/marker\"\n", 0755);
  const pid_t child = spawn_detached(program);
  int status = 0;
  // Waiting reaps the child and makes sure the marker is complete before it is read.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(testing::read_text(folder.path() / "bin" / "marker"), "started\n");

  // A failed start must reach the caller as an exception, not as the exit status of a child.
  EXPECT_THROW(spawn_detached(folder.path() / "bin" / "missing"), std::system_error);
  EXPECT_THROW(spawn_detached("sh"), std::system_error);  // never looked up through PATH
}

}  // namespace
}  // namespace sorvane::shell
