// `sorvane --help` and its kin, and what an unknown subcommand gets, seen
// from outside the process.
#include "../support/child_process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace sorvane::host {
namespace {

using sorvane::testing::ChildResult;

// Puts the path of the built binary in front of the words, so a caller gives just what would
// follow the program name: {"-h"} becomes two argv entries.
ChildResult sorvane(const std::vector<std::string>& words) {
  std::vector<std::string> argv = {(std::filesystem::path(SORVANE_BIN_DIR) / "sorvane").string()};
  argv.insert(argv.end(), words.begin(), words.end());
  // No display and no service: nothing here may open a window or reach out.
  return sorvane::testing::run_child(argv, {"HOME=/nonexistent", "PATH=/usr/bin:/bin"});
}

// Looks for each fragment separately, so their order and the text between them stay unchecked.
// EXPECT lets the loop go on after a miss, so one run names every missing fragment.
void expect_full_usage(const std::string& text) {
  for (const char* line : {"Usage: sorvane [COMMAND]", "open the Sorvane window", "sorvane serve [--port N]",
                           "sorvane invoke NAME [JSON]", "Exit status:", "  0    success",
                           "  1    `invoke`: the command was rejected", "  2    wrong usage",
                           "  101  the application could not start"}) {
    EXPECT_NE(text.find(line), std::string::npos) << "missing \"" << line << "\" in:\n" << text;
  }
}

TEST(UsageTest, HelpInEachSpellingPrintsTheUsageAndSucceeds) {
  for (const char* spelling : {"--help", "-h", "help"}) {
    SCOPED_TRACE(spelling);
    const ChildResult result = sorvane({spelling});
    EXPECT_EQ(result.exit_code, 0);
    expect_full_usage(result.out);
    EXPECT_EQ(result.err, "");
  }
}

// "Serve" differs from the real subcommand only in its first letter, so matching has to be
// case-sensitive; --version gets no special treatment.
TEST(UsageTest, AnUnknownSubcommandNamesItselfThenTheUsageAndExitsTwo) {
  for (const char* word : {"frobnicate", "--version", "Serve"}) {
    SCOPED_TRACE(word);
    const ChildResult result = sorvane({word});
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_EQ(result.out, "");
    // The error must start at the first byte of stderr and end its line, which puts the usage
    // after it.
    EXPECT_TRUE(result.err.starts_with(std::string("sorvane: unknown subcommand '") + word + "'\n")) << result.err;
    expect_full_usage(result.err);
  }
}

}  // namespace
}  // namespace sorvane::host
