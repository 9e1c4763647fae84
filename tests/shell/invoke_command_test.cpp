// `sorvane invoke`: streams and exit codes, seen from outside the process.
#include "command_names.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace sorvane::shell {
namespace {

namespace fs = std::filesystem;

struct ProcessRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A private data and home folder per test, and no service to reach but a
// closed loopback port.
class SorvaneInvoke : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sorvane-invoke-XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "data");
    fs::create_directories(root_ / "volumes");
    env_ = {{"XDG_DATA_HOME", (root_ / "data").string()},
            {"HOME", (root_ / "home").string()},
            {"SORVANE_VOLUMES_ROOT", (root_ / "volumes").string()},
            {"SORVANE_API_URL", "http://127.0.0.1:9"},
            {"NO_COLOR", "1"}};
  }
  void TearDown() override { fs::remove_all(root_); }

  ProcessRun invoke(const std::vector<std::string>& words) {
    std::vector<std::string> argv_text = {std::string(SORVANE_BIN_DIR) + "/sorvane", "invoke"};
    argv_text.insert(argv_text.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& word : argv_text) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      const auto eq = text.find('=');
      if (eq != std::string::npos) merged[text.substr(0, eq)] = text.substr(eq + 1);
    }
    merged.erase("SORVANE_HARNESS_TOKEN");
    merged.erase("SPDLOG_LEVEL");
    for (const auto& [name, value] : env_) merged[name] = value;
    std::vector<std::string> env_text;
    for (const auto& [name, value] : merged) env_text.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);

    const fs::path out_path = root_ / "stdout";
    const fs::path err_path = root_ / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ProcessRun run;
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << argv[0];
      return run;
    }
    int wait_status = 0;
    ::waitpid(pid, &wait_status, 0);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    return run;
  }

  fs::path log_file() const { return root_ / "data/com.sorvane.desktop/logs/sorvane.log"; }

  fs::path root_;
  std::map<std::string, std::string> env_;
};

TEST_F(SorvaneInvoke, ResultGoesToStdoutAsOneJsonLine) {
  const ProcessRun run = invoke({"get_log_file_path"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, nlohmann::json(log_file().string()).dump() + "\n");
}

TEST_F(SorvaneInvoke, RejectionGoesToStderrWithExitOne) {
  const struct {
    std::vector<std::string> words;
    std::string rejection;
  } cases[] = {
      {{"extract_frame", R"({"videoPath":"/a.mp4","outputPath":"/b.jpg"})"},
       "invalid args `timestamp` for command `extract_frame`: command extract_frame missing "
       "required key timestamp"},
      {{"Log_frontend", "{}"}, "Command Log_frontend not found"},
      {{"log_frontend ", "{}"}, "Command log_frontend  not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0]);
    const ProcessRun run = invoke(c.words);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.rejection + "\n"), std::string::npos) << run.err;
  }
}

TEST_F(SorvaneInvoke, LogLinesStayOffStdout) {
  const ProcessRun run = invoke({"log_frontend", R"({"level":"warn","message":"card 3 done"})"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "null\n");
  EXPECT_NE(run.err.find("[frontend] card 3 done"), std::string::npos) << run.err;
  EXPECT_NE(read_file(log_file()).find("[frontend] card 3 done"), std::string::npos);
}

TEST_F(SorvaneInvoke, WrongUsageIsRefused) {
  EXPECT_EQ(invoke({}).status, 2);
  const ProcessRun bad_json = invoke({"log_frontend", "{level:"});
  EXPECT_EQ(bad_json.status, 2);
  EXPECT_EQ(bad_json.out, "");
}

// Every command of the surface is routed: it answers with a result, a
// rejection of its arguments or the not-built text, never "not found".
TEST_F(SorvaneInvoke, EveryCommandAnswers) {
  for (const std::string_view name : testing::kCommandSurface) {
    SCOPED_TRACE(name);
    const ProcessRun run = invoke({std::string(name), "{}"});
    ASSERT_TRUE(run.status == 0 || run.status == 1) << run.status << run.err;
    if (run.status == 0) {
      EXPECT_NO_THROW((void)nlohmann::json::parse(run.out)) << run.out;
    } else {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.find("not found"), std::string::npos) << run.err;
      EXPECT_FALSE(run.err.empty());
    }
  }
}

}  // namespace
}  // namespace sorvane::shell
