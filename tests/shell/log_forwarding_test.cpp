// `log_frontend` and `get_log_file_path`, invoked through the real table.
#include "../support/scoped_env.h"
#include "common/log.h"
#include "dispatch_test_support.h"
#include "shell/command_table.h"

#include <gtest/gtest.h>
#include <spdlog/sinks/base_sink.h>

#include <optional>
#include <mutex>
#include <string>
#include <vector>

namespace sorvane::shell {
namespace {

using testing::call;
using testing::NullAppHandle;

// Owns its strings, because the views in a spdlog message are valid only while the sink call
// lasts.
struct LoggedLine {
  std::string target;
  spdlog::level::level_enum level;
  std::string message;
};

// base_sink holds its mutex around sink_it_, but `lines` is read directly by the tests. That works
// because they read it on the same thread, after the logging call has returned.
class CapturingSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<LoggedLine> lines;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    // Takes the raw payload and skips the formatter, so the tests compare messages without time or
    // level text.
    lines.push_back({std::string(msg.logger_name.begin(), msg.logger_name.end()), msg.level,
                     std::string(msg.payload.begin(), msg.payload.end())});
  }
  void flush_() override {}
};

class LogFrontend : public ::testing::Test {
 protected:
  void SetUp() override {
    // Added last, because TearDown removes whatever sink is last. A test that adds a sink of its
    // own must remove it again before it ends.
    shell_logger_->sinks().push_back(sink_);
    shell_logger_->set_level(spdlog::level::info);
  }
  void TearDown() override {
    shell_logger_->sinks().pop_back();
    // Undoes the warn threshold of FilteredLevelWritesNothingAndStillAnswers, which would
    // otherwise stay on the logger for later users.
    shell_logger_->set_level(spdlog::level::info);
  }

  // Sends the arguments as JSON text through the dispatcher, so argument decoding is tested along
  // with the command.
  Answer forward(const std::string& level, const std::string& message) {
    ArgumentJson args = {{"level", level}, {"message", message}};
    return *call(dispatcher_, "log_frontend", args.dump());
  }

  std::shared_ptr<spdlog::logger> shell_logger_ = log::logger(log::kShell);
  std::shared_ptr<CapturingSink> sink_ = std::make_shared<CapturingSink>();
  // Declared before dispatcher_, which is constructed with it; members are initialised in
  // declaration order.
  NullAppHandle app_;
  Dispatcher dispatcher_{command_table(), app_, nullptr, RuntimeSizing::for_processors(2)};
};

TEST_F(LogFrontend, ChoosesTheLevelByExactName) {
  // Only the exact names "error" and "warn" choose their level. Everything else here is logged as
  // info, even "debug", so it still passes the info threshold set in SetUp.
  const struct {
    const char* level;
    spdlog::level::level_enum logged;
  } cases[] = {
      {"error", spdlog::level::err}, {"warn", spdlog::level::warn},
      {"ERROR", spdlog::level::info}, {"warning", spdlog::level::info},
      {"info", spdlog::level::info},  {"debug", spdlog::level::info},
      {"", spdlog::level::info},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    // The sink lives through all cases, so it is emptied first to make the count of one below mean
    // this call.
    sink_->lines.clear();
    const Answer answer = forward(c.level, "m");
    EXPECT_TRUE(answer.resolved);
    EXPECT_TRUE(answer.value.is_null());
    ASSERT_EQ(sink_->lines.size(), 1u);
    EXPECT_EQ(sink_->lines[0].level, c.logged);
    EXPECT_EQ(sink_->lines[0].target, "sorvane_desktop_lib");
    EXPECT_EQ(sink_->lines[0].message, "[frontend] m");
  }
}

// The limit counts characters, not bytes: 600 two-byte letters are 1200 bytes and pass uncut,
// while a four-byte character in place 601 is dropped whole. The "[frontend] " prefix is not
// counted.
TEST_F(LogFrontend, CutsToSixHundredScalarValues) {
  const std::string e_acute = "\xC3\xA9";
  std::string six_hundred_two_byte;
  for (int i = 0; i < 600; ++i) six_hundred_two_byte += e_acute;
  const struct {
    std::string message;
    std::string logged;
  } cases[] = {
      {std::string(601, 'a'), std::string(600, 'a')},
      {std::string(600, 'a'), std::string(600, 'a')},
      {six_hundred_two_byte, six_hundred_two_byte},
      {six_hundred_two_byte + "\xF0\x9F\xAA\x82", six_hundred_two_byte},
      {"", ""},
  };
  for (const auto& c : cases) {
    sink_->lines.clear();
    forward("info", c.message);
    ASSERT_EQ(sink_->lines.size(), 1u);
    EXPECT_EQ(sink_->lines[0].message, "[frontend] " + c.logged);
  }
}

TEST_F(LogFrontend, LineBreaksCannotForgeLogLines) {
  forward("info", "ok\r\n2026-01-01T00:00:00.000000Z ERROR sorvane_desktop_lib: forged\n");
  ASSERT_EQ(sink_->lines.size(), 1u);
  // CR and LF arrive as a backslash and a letter, so one call stays one line in the log and the
  // forged entry remains part of the message.
  EXPECT_EQ(sink_->lines[0].message,
            "[frontend] ok\\r\\n2026-01-01T00:00:00.000000Z ERROR sorvane_desktop_lib: forged\\n");
}

TEST_F(LogFrontend, FilteredLevelWritesNothingAndStillAnswers) {
  shell_logger_->set_level(spdlog::level::warn);
  const Answer answer = forward("info", "dropped");
  EXPECT_TRUE(answer.resolved);
  EXPECT_TRUE(answer.value.is_null());
  EXPECT_TRUE(sink_->lines.empty());
  // Shows that the sink is still attached, so the empty capture above comes from the level and not
  // from a lost sink.
  forward("warn", "kept");
  EXPECT_EQ(sink_->lines.size(), 1u);
}

// XDG_DATA_HOME wins over HOME, HOME gets ".local/share" appended, and with neither the path is
// relative to the working folder. One dispatcher serves all cases, so the path has to be worked
// out at each call and not when the dispatcher is built.
TEST(GetLogFilePath, NamesTheFileUnderThePerUserDataFolderOrTheWorkingFolder) {
  const struct {
    std::optional<std::string> xdg_data_home;
    std::optional<std::string> home;
    const char* path;
  } cases[] = {
      {"/tmp/sorvane-test-data", "/tmp/h", "/tmp/sorvane-test-data/com.sorvane.desktop/logs/sorvane.log"},
      {std::nullopt, "/tmp/h", "/tmp/h/.local/share/com.sorvane.desktop/logs/sorvane.log"},
      {std::nullopt, std::nullopt, "./com.sorvane.desktop/logs/sorvane.log"},
  };
  NullAppHandle app;
  Dispatcher dispatcher(command_table(), app, nullptr, RuntimeSizing::for_processors(1));
  sorvane::testing::ScopedEnv env;
  for (const auto& c : cases) {
    env.set("XDG_DATA_HOME", c.xdg_data_home);
    env.set("HOME", c.home);
    const auto answer = call(dispatcher, "get_log_file_path", "{}");
    EXPECT_TRUE(answer->resolved);
    EXPECT_EQ(answer->value, c.path);
  }
}

}  // namespace
}  // namespace sorvane::shell
