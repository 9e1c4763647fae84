// Logging is installed once per process, so each case runs the probe (or
// the program) in a child process with its own environment.
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "../support/child_process.h"
#include "../support/temp_folder.h"

namespace sorvane::testing {
namespace {

const std::string kProbe = std::string(SORVANE_BIN_DIR) + "/sorvane_logging_probe";
// Path below the data folder. It also goes into has_line patterns unescaped, where its dots match
// any character, including the real dot.
const std::string kLogTail = "com.sorvane.desktop/logs/sorvane.log";

// A missing file reads as empty text. Checks that a line is present then fail, but checks that
// something is absent would pass.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Looks for one complete line: the pattern starts at the text's start or after a newline and ends
// with one. Level, target and message are inserted as regex source, so callers escape special
// characters, as in "v1\\.6\\.0". Coloured text does not match, because escape sequences sit
// between the parts.
bool has_line(const std::string& text, const std::string& level_column, const std::string& target,
              const std::string& message) {
  const std::regex line("(^|\n)\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{6}Z " + level_column + " " +
                        target + ": " + message + "\n");
  return std::regex_search(text, line);
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. If stat fails,
// the expectation records it and the zeroed struct gives mode 0.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class LoggingTest : public ::testing::Test {
 protected:
  // The child is given only extra_env and PATH, so a variable a test leaves out is unset whatever
  // the caller's shell holds. It runs in the temporary folder, which keeps a relative log path
  // inside it. The vectors are taken by value, so adding PATH does not change the caller's list.
  ChildResult probe(std::vector<std::string> extra_env, std::vector<std::string> args = {}) {
    extra_env.push_back("PATH=/usr/bin:/bin");
    std::vector<std::string> argv{kProbe};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_child(argv, extra_env, folder.path());
  }
  std::filesystem::path data() const { return folder.path() / "data"; }
  // Returns the content of the log, not its path, and reads the file again at each call.
  std::string log_file() const { return read_file(data() / kLogTail); }

  TempFolder folder;
};

TEST_F(LoggingTest, FileGetsStartLinesWithoutColourAndConsoleGetsColour) {
  const auto result = probe({"XDG_DATA_HOME=" + data().string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string file = log_file();
  EXPECT_TRUE(has_line(file, " INFO", "sorvane_desktop_lib", "=== Sorvane Desktop v1\\.6\\.0 started ==="));
  EXPECT_TRUE(has_line(file, " INFO", "sorvane_desktop_lib", "Log file: " + data().string() + "/" + kLogTail));
  // The start line comes before the line naming the file; both are known to be present from the
  // checks above.
  EXPECT_LT(file.find("started"), file.find("Log file:"));
  EXPECT_EQ(file.find('\x1b'), std::string::npos);
  EXPECT_NE(result.out.find("\x1b[32m INFO\x1b[0m"), std::string::npos);
  EXPECT_NE(result.out.find("\x1b[2msorvane_desktop_lib::api:\x1b[0m probe warn"), std::string::npos);
  // The probe's own report is all there is on stderr, so the console copy went to stdout alone.
  EXPECT_EQ(result.err, "file_open=1\n");
  // The second installation is refused.
  EXPECT_TRUE(has_line(file, " INFO", "sorvane_desktop_lib", "second install: Unable to install global subscriber"));
}

TEST_F(LoggingTest, NoColorRule) {
  // Only a non-empty NO_COLOR turns colour off. The empty setting keeps it on, even though stdout
  // is captured here and is no terminal.
  for (const auto& [setting, coloured] : {std::pair{"NO_COLOR=1", false}, {"NO_COLOR=", true}}) {
    const auto result = probe({"XDG_DATA_HOME=" + data().string(), setting});
    ASSERT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out.find('\x1b') != std::string::npos, coloured) << setting;
    if (!coloured) {
      EXPECT_TRUE(has_line(result.out, " WARN", "sorvane_desktop_lib", "probe warn"));
    }
  }
}

TEST_F(LoggingTest, FilterFromSpdlogLevel) {
  // The flags say which of the probe's lines must appear. With
  // "info,sorvane_desktop_lib::api=trace" the shell target stays at info while the api target
  // shows debug and trace; "warn" hides even the shell's info line.
  struct Case {
    const char* setting;  // nullptr: unset
    bool shell_debug, api_debug, api_trace, shell_info;
  };
  for (const Case& c : {Case{nullptr, false, false, false, true},
                        Case{"debug", true, true, false, true},
                        Case{"info,sorvane_desktop_lib::api=trace", false, true, true, true},
                        Case{"warn", false, false, false, false},
                        Case{"garbage", false, false, false, true}}) {
    std::vector<std::string> env{"NO_COLOR=1", "XDG_DATA_HOME=" + data().string()};
    if (c.setting) env.push_back(std::string("SPDLOG_LEVEL=") + c.setting);
    const auto result = probe(env);
    ASSERT_EQ(result.exit_code, 0);
    const std::string label = c.setting ? c.setting : "(unset)";
    // Console and file go through the same filter, so both texts must give the same answers.
    for (const std::string& text : {result.out, log_file()}) {
      EXPECT_EQ(has_line(text, "DEBUG", "sorvane_desktop_lib", "probe debug"), c.shell_debug) << label;
      EXPECT_EQ(has_line(text, "DEBUG", "sorvane_desktop_lib::api", "probe debug"), c.api_debug) << label;
      EXPECT_EQ(has_line(text, "TRACE", "sorvane_desktop_lib::api", "probe trace"), c.api_trace) << label;
      EXPECT_EQ(has_line(text, " INFO", "sorvane_desktop_lib", "probe info"), c.shell_info) << label;
      EXPECT_TRUE(has_line(text, "ERROR", "sorvane_desktop_lib::api", "probe error")) << label;
    }
    // The log is appended to, so lines left from this case would be found by the next one and
    // upset its negative checks.
    std::filesystem::remove(data() / kLogTail);
  }
}

TEST_F(LoggingTest, GlibMessagesPassTheSameWritersAndFilter) {
  const auto quiet = probe({"NO_COLOR=1", "XDG_DATA_HOME=" + data().string()});
  EXPECT_TRUE(has_line(quiet.out, " WARN", "ProbeDomain", "glib says 42"));
  EXPECT_TRUE(has_line(log_file(), " WARN", "ProbeDomain", "glib says 42"));
  // The debug message is dropped by the default info filter; the second run lets it through with
  // SPDLOG_LEVEL=debug.
  EXPECT_EQ(quiet.out.find("glib debug"), std::string::npos);
  const auto verbose = probe({"NO_COLOR=1", "SPDLOG_LEVEL=debug", "XDG_DATA_HOME=" + data().string()});
  // Only the console is checked here, since the file also holds the lines of the first run.
  EXPECT_TRUE(has_line(verbose.out, "DEBUG", "ProbeDomain", "glib debug"));
}

TEST_F(LoggingTest, ConsoleOnlyWithoutStartLinesWhenTheLogFolderCannotBeMade) {
  // A regular file where a folder must go: fails even for root.
  std::ofstream(folder.path() / "blocker") << "x";
  const auto result = probe({"NO_COLOR=1", "XDG_DATA_HOME=" + (folder.path() / "blocker/data").string()});
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.err, "file_open=0\n");
  // Neither start line is written when no file could be opened, while ordinary messages still
  // reach the console.
  EXPECT_EQ(result.out.find("started"), std::string::npos);
  EXPECT_EQ(result.out.find("Log file:"), std::string::npos);
  EXPECT_TRUE(has_line(result.out, " INFO", "sorvane_desktop_lib", "probe info"));
}

TEST_F(LoggingTest, ConsoleCopyCanGoToStandardError) {
  const auto result = probe({"NO_COLOR=1", "XDG_DATA_HOME=" + data().string()}, {"stderr"});
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "");
  // stderr also carries the probe's file_open report, so the line is searched for and not compared
  // with the whole stream.
  EXPECT_TRUE(has_line(result.err, " INFO", "sorvane_desktop_lib", "probe info"));
  EXPECT_TRUE(has_line(log_file(), " INFO", "sorvane_desktop_lib", "probe info"));
}

TEST_F(LoggingTest, FileIsPrivateAndSecondRunAppends) {
  ASSERT_EQ(probe({"XDG_DATA_HOME=" + data().string()}).exit_code, 0);
  ASSERT_EQ(probe({"XDG_DATA_HOME=" + data().string()}).exit_code, 0);
  // No access for group or others, on the file and on both folders the logging created.
  EXPECT_EQ(mode_of(data() / kLogTail), 0600u);
  EXPECT_EQ(mode_of(data() / "com.sorvane.desktop/logs"), 0700u);
  EXPECT_EQ(mode_of(data() / "com.sorvane.desktop"), 0700u);
  const std::string file = log_file();
  size_t starts = 0;
  // "started ===" ends the start line, which is written once per run. Two hits mean that the
  // second run kept what the first had written.
  for (size_t at = file.find("started ==="); at != std::string::npos; at = file.find("started ===", at + 1)) ++starts;
  EXPECT_EQ(starts, 2u);
}

TEST_F(LoggingTest, WithoutADataFolderTheLogGoesBelowTheWorkingDirectory) {
  const auto result = probe({"NO_COLOR=1"});  // neither HOME nor XDG_DATA_HOME
  ASSERT_EQ(result.exit_code, 0);
  // The logged path is the relative one, beginning with "./"; the next check finds the file by the
  // child's working folder.
  EXPECT_TRUE(has_line(result.out, " INFO", "sorvane_desktop_lib", "Log file: \\./" + kLogTail));
  EXPECT_TRUE(has_line(read_file(folder.path() / kLogTail), " INFO", "sorvane_desktop_lib", "probe info"));
}

TEST_F(LoggingTest, ProgramStartsAndWritesBothStartLines) {
  // `serve` starts like the window but needs no display; it ends with 0 on
  // SIGTERM, which timeout sends once the start-up is long over.
  const auto result = run_child({"/usr/bin/timeout", "--preserve-status", "10",
                                 std::string(SORVANE_BIN_DIR) + "/sorvane", "serve"},
                                {"PATH=/usr/bin:/bin", "NO_COLOR=1", "HOME=" + folder.path().string()},
                                folder.path());
  // --preserve-status makes timeout pass on the program's own exit status instead of 124, so 0
  // here is the program's answer to SIGTERM.
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string file = read_file(folder.path() / ".local/share" / kLogTail);
  EXPECT_TRUE(has_line(file, " INFO", "sorvane_desktop_lib", "=== Sorvane Desktop v1\\.6\\.0 started ==="));
  // Imports live under video.sorvane.desktop, a different folder from com.sorvane.desktop, which
  // holds the log.
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() / ".local/share/video.sorvane.desktop/imports"));
}

}  // namespace
}  // namespace sorvane::testing
