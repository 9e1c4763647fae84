/*
 * Points the process environment at a temporary folder, then finds a command by name in the table
 * and calls it directly with JSON arguments. A derived test lays out files with write(), calls
 * run(), and checks the returned Answer and what read() finds on disk. These helpers take paths
 * relative to the test folder, while commands are given the absolute form from at().
 */
#pragma once
// Card-ingest commands run as the command table runs them, inside a sandbox
// whose home, data, runtime and volume folders all lie under one test folder:
// home/ is inside the allowed roots, outside/ is not.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "../support/scoped_env.h"
#include "../support/temp_folder.h"
#include "recording_app_handle.h"
#include "shell/command_table.h"
#include "shell/task_runtime.h"

namespace sorvane::video::testing {

class CommandSandbox : public ::testing::Test {
 protected:
  CommandSandbox() {
    namespace fs = std::filesystem;
    fs::create_directories(at("home"));
    fs::create_directories(at("outside"));
    fs::create_directories(at("runtime"));
    fs::permissions(at("runtime"), fs::perms::owner_all);
    env.set("HOME", at("home"));
    env.set("XDG_DATA_HOME", at("data"));
    env.set("XDG_RUNTIME_DIR", at("runtime"));
    env.set("SORVANE_VOLUMES_ROOT", at("volumes"));
  }
  // Runs before any member is destroyed, so the runtime is shut down while app, environment and
  // folder still exist.
  ~CommandSandbox() override { runtime.shutdown(); }

  std::string at(const std::string& relative) const { return (folder.path() / relative).string(); }

  // The parent folder must exist already: the stream makes none and stays silent if it cannot
  // open.
  void write(const std::string& relative, const std::string& bytes) const {
    std::ofstream(at(relative), std::ios::binary) << bytes;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(at(relative), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  shell::Answer run(std::string_view name, const nlohmann::json& args) {
    for (const shell::CommandSpec& command : shell::command_table()) {
      if (command.name == name) {
        const shell::CommandServices services{app, nullptr, runtime};
        return command.run(shell::ArgumentJson::parse(args.dump()), services);
      }
    }
    // An unknown name fails the test without stopping it; the caller gets a default Answer.
    ADD_FAILURE() << "no command " << name;
    return {};
  }

  sorvane::testing::TempFolder folder;
  sorvane::testing::ScopedEnv env;
  RecordingAppHandle app;
  shell::TaskRuntime runtime{shell::RuntimeSizing{1, 2, std::chrono::milliseconds(100)}};
};

}  // namespace sorvane::video::testing
