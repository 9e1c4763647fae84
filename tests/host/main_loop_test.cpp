/*
 * Checks that a loop running on the test's thread can be ended and given work from a second
 * thread, and that a remembered port survives its file while unusable text reads back as nothing.
 */
#include "host/main_loop.h"
#include "host/remembered_port.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <thread>

namespace sorvane::host {
namespace {
namespace fs = std::filesystem;

TEST(MainLoop, EndsWithTheCodeAskedForFirst) {
  MainLoop loop;
  // These calls may come before run() has started, so the first code must be kept until then.
  std::thread other([&] {
    loop.quit(3);
    loop.quit(5);
  });
  EXPECT_EQ(loop.run(), 3);
  other.join();
}

TEST(MainLoop, RunsPostedJobsOnItsOwnThread) {
  MainLoop loop;
  const auto main_thread = std::this_thread::get_id();
  std::thread::id ran_on;
  std::thread other([&] {
    post_to_main_thread([&] {
      ran_on = std::this_thread::get_id();
      loop.quit(0);
    });
  });
  EXPECT_EQ(loop.run(), 0);
  other.join();
  EXPECT_EQ(ran_on, main_thread);
}

TEST(RememberedPort, RoundTripsAndIgnoresJunk) {
  const fs::path dir = fs::temp_directory_path() / ("remembered_port_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path file = dir / "webview" / "port";
  EXPECT_FALSE(read_remembered_port(file));
  remember_port(file, 41234);  // creates the folder
  EXPECT_EQ(read_remembered_port(file), 41234);
  // 80 is a number but is refused too, and 70000 is above 65535, the highest port.
  for (const char* junk : {"", "abc", "80", "70000", "-5"}) {
    std::ofstream(file, std::ios::trunc) << junk;
    EXPECT_FALSE(read_remembered_port(file)) << junk;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace sorvane::host
