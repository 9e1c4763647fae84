// The command table against the application's command surface.
#include "command_names.h"
#include "shell/command_table.h"

#include <gtest/gtest.h>

#include <set>

namespace sorvane::shell {
namespace {

TEST(CommandTable, HoldsEachCommandOfTheSurfaceOnce) {
  // A multiset keeps repeated names, so a command entered twice in the table differs from the
  // surface list; a plain set would hide the repeat.
  std::multiset<std::string_view> in_table;
  for (const auto& command : command_table()) in_table.insert(command.name);
  const std::multiset<std::string_view> surface(testing::kCommandSurface.begin(),
                                                testing::kCommandSurface.end());
  EXPECT_EQ(in_table, surface);
}

TEST(CommandTable, ExactlyTheNineQuickCommandsRunSynchronously) {
  std::set<std::string_view> synchronous;
  for (const auto& command : command_table()) {
    if (command.runs == Runs::kSynchronous) synchronous.insert(command.name);
  }
  // Comparing whole sets catches both directions: a listed command that moved to a pool, and
  // another one that became synchronous and would now run on the caller's thread.
  const std::set<std::string_view> expected = {
      "log_frontend",          "get_log_file_path",
      "get_upload_progress",   "get_harness_auth",
      "get_harness_auto_combi", "get_support_bundle",
      "get_installation_info", "install_current_app_to_applications",
      "open_installed_app_and_exit"};
  EXPECT_EQ(synchronous, expected);
}

}  // namespace
}  // namespace sorvane::shell
