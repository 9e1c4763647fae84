// `sorvane invoke`: streams and exit codes, seen from outside the process.
#include "../support/child_process.h"
#include "../support/temp_folder.h"
#include "command_names.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// Declared at global scope, before the namespaces open, so that it names the C library's
// environment array. Inside sorvane::shell the same line would declare a different variable.
extern char** environ;

namespace sorvane::shell {
namespace {

namespace fs = std::filesystem;
using sorvane::testing::ChildResult;

// A file that cannot be opened yields an empty string, the same as an empty file, so a check that
// expects text fails instead of throwing.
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
  // The folders exist before any test body runs; fs::canonical on "volumes" in the installation
  // test depends on that.
  SorvaneInvoke() {
    for (const char* folder : {"home", "data", "volumes"}) fs::create_directories(root_.path() / folder);
  }

  // Runs `program invoke words...` as a child and waits for its result. It builds all its state
  // locally and only reads environ, which lets EveryCommandAnswers call it from several threads at
  // once; a change to the process environment here would break that.
  ChildResult invoke(const std::vector<std::string>& words,
                     const fs::path& program = fs::path(SORVANE_BIN_DIR) / "sorvane") const {
    std::vector<std::string> argv = {program.string(), "invoke"};
    argv.insert(argv.end(), words.begin(), words.end());

    // Keyed by name, so the settings below replace inherited entries instead of adding a second
    // one with the same name.
    std::map<std::string, std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text = *entry;
      // Splits at the first '=' only, so a value may contain more: "A=b=c" becomes name "A" and
      // value "b=c". An entry without '=' is dropped.
      const auto eq = text.find('=');
      if (eq != std::string::npos) env[text.substr(0, eq)] = text.substr(eq + 1);
    }
    env.erase("SORVANE_HARNESS_TOKEN");
    // An inherited filter such as "off" could hide the warn line that LogLinesStayOffStdout looks
    // for.
    env.erase("SPDLOG_LEVEL");
    env["XDG_DATA_HOME"] = (root_.path() / "data").string();
    env["HOME"] = (root_.path() / "home").string();
    env["SORVANE_VOLUMES_ROOT"] = (root_.path() / "volumes").string();
    env["SORVANE_API_URL"] = "http://127.0.0.1:9";
    env["NO_COLOR"] = "1";
    std::vector<std::string> environment;
    for (const auto& [name, value] : env) environment.push_back(name + "=" + value);
    return sorvane::testing::run_child(argv, environment);
  }

  // Must follow the XDG_DATA_HOME value set in invoke(); changing one without the other makes the
  // log tests look in the wrong place.
  fs::path log_file() const { return root_.path() / "data/com.sorvane.desktop/logs/sorvane.log"; }

  sorvane::testing::TempFolder root_;
};

TEST_F(SorvaneInvoke, ResultGoesToStdoutAsOneJsonLine) {
  const ChildResult run = invoke({"get_log_file_path"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Dumping the path as JSON adds the quotes and escapes the program prints. Comparing the whole
  // stream also rules out any extra line on stdout.
  EXPECT_EQ(run.out, nlohmann::json(log_file().string()).dump() + "\n");
}

TEST_F(SorvaneInvoke, RejectionGoesToStderrWithExitOne) {
  // Names must match exactly: a capital letter or a trailing space is enough to miss. The third
  // rejection has two spaces before "not found" because the name is echoed with its own trailing
  // space.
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
    const ChildResult run = invoke(c.words);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    // Searched for, not compared, because stderr may carry log lines too. The added newline makes
    // sure the rejection ends its line.
    EXPECT_NE(run.err.find(c.rejection + "\n"), std::string::npos) << run.err;
  }
}

TEST_F(SorvaneInvoke, LogLinesStayOffStdout) {
  const ChildResult run = invoke({"log_frontend", R"({"level":"warn","message":"card 3 done"})"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The command itself answers null, so this is the whole of stdout; the logged message shows up
  // on stderr and in the file only.
  EXPECT_EQ(run.out, "null\n");
  EXPECT_NE(run.err.find("[frontend] card 3 done"), std::string::npos) << run.err;
  EXPECT_NE(read_file(log_file()).find("[frontend] card 3 done"), std::string::npos);
}

// Exit code 2 is kept for a call that cannot be read at all, with no command or with arguments
// that are not JSON; a command that rejects its arguments gives 1.
TEST_F(SorvaneInvoke, WrongUsageIsRefused) {
  EXPECT_EQ(invoke({}).exit_code, 2);
  const ChildResult bad_json = invoke({"log_frontend", "{level:"});
  EXPECT_EQ(bad_json.exit_code, 2);
  EXPECT_EQ(bad_json.out, "");
}

// Every command of the surface is routed: it answers with a result, a
// rejection of its arguments or the not-built text, never "not found".
TEST_F(SorvaneInvoke, EveryCommandAnswers) {
  // One process per command, several at a time to keep the test short.
  std::vector<std::future<ChildResult>> runs;
  for (const std::string_view name : testing::kCommandSurface) {
    // The name is captured by value because the loop variable is gone by the time the thread may
    // read it. The captured fixture outlives the threads: a future from std::async waits in its
    // destructor, even if an ASSERT below leaves the test early.
    runs.push_back(std::async(std::launch::async,
                              [this, name] { return invoke({std::string(name), "{}"}); }));
  }
  // Futures were added in the order of kCommandSurface, so the same index names the command in the
  // trace.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(testing::kCommandSurface[i]);
    const ChildResult run = runs[i].get();
    ASSERT_TRUE(run.exit_code == 0 || run.exit_code == 1) << run.exit_code << run.err;
    if (run.exit_code == 0) {
      EXPECT_NO_THROW((void)nlohmann::json::parse(run.out)) << run.out;
    } else {
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.find("not found"), std::string::npos) << run.err;
      EXPECT_FALSE(run.err.empty());
    }
  }
}

// The program copied into an application folder on a removable medium.
TEST_F(SorvaneInvoke, InstallationCommandsSeeTheApplicationFolder) {
  // Only "volumes" is resolved, since fs::canonical fails on a path that does not exist yet.
  // Resolving it first matters because the expected paths are compared as exact text.
  const fs::path bundle = fs::canonical(root_.path() / "volumes") / "DZ" / "Sorvane.app";
  const fs::path program = bundle / "bin" / "sorvane";
  fs::create_directories(program.parent_path());
  fs::copy_file(fs::path(SORVANE_BIN_DIR) / "sorvane", program);

  const ChildResult info = invoke({"get_installation_info"}, program);
  EXPECT_EQ(info.exit_code, 0) << info.err;
  // ordered_json keeps the keys in the order written here, so the comparison covers key order as
  // well; plain json would sort them and put app_bundle_path first.
  const nlohmann::ordered_json expected = {{"current_exe_path", program.string()},
                                           {"app_bundle_path", bundle.string()},
                                           {"is_running_from_dmg", true},
                                           {"is_installed_in_applications", false}};
  EXPECT_EQ(info.out, expected.dump() + "\n");

  const ChildResult relaunch =
      invoke({"open_installed_app_and_exit", nlohmann::json{{"appPath", bundle.string()}}.dump()}, program);
  // The path is a real bundle, but it lies on the volume and not in an install location, so the
  // command refuses it and exits with 1.
  EXPECT_EQ(relaunch.exit_code, 1);
  EXPECT_NE(relaunch.err.find("Refusing to open an unexpected app path\n"), std::string::npos) << relaunch.err;
}

TEST_F(SorvaneInvoke, SupportBundleCarriesTheMaskedLog) {
  fs::create_directories(log_file().parent_path());
  // The temporary stream is closed at the end of this statement, so the line is on disk before the
  // child starts. The folder written here is the HOME that invoke() sets, which is why it comes
  // back as "~".
  std::ofstream(log_file()) << "Created customer jo@dz.example for " << (root_.path() / "home").string()
                            << "/x.mp4\n";
  const ChildResult run = invoke({"get_support_bundle"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const auto bundle = nlohmann::ordered_json::parse(run.out);
  EXPECT_EQ(bundle["app_version"], "1.6.0");
  const std::string logs = bundle["logs"];
  EXPECT_NE(logs.find("Created customer [EMAIL] for ~/x.mp4"), std::string::npos) << logs;
  EXPECT_EQ(logs.find("jo@dz.example"), std::string::npos);
  // The text has no newline after its last line, so the lines are one more than the newlines:
  // "a\nb" has one newline and two lines.
  EXPECT_EQ(bundle["log_lines"], std::count(logs.begin(), logs.end(), '\n') + 1);
  EXPECT_TRUE(bundle["os"].get<std::string>().starts_with("Linux ")) << bundle["os"];
}

}  // namespace
}  // namespace sorvane::shell
