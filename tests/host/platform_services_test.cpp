// The page's platform operations: which exist, what they answer, and the
// rules of the opener, the dialog and the credential store; also through
// the app server over HTTP.
#include "host/app_server.h"
#include "host/desktop_app_handle.h"
#include "host/picked_paths.h"
#include "host/platform_services.h"
#include "../support/temp_folder.h"
#include "page_stream_client.h"
#include "test_dispatcher.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <memory>

namespace sorvane::host {
namespace {

using Json = nlohmann::ordered_json;

class PlatformServicesTest : public ::testing::Test {
 protected:
  PlatformServicesTest()
      : credentials_([](std::string& why_not) {
          why_not = "no Secret Service in this test";
          return nullptr;
        }),
        updater_(UpdaterSettings{}, shell::HttpClient()),
        services_(PlatformDependencies{
            [](std::function<void()> job) { job(); },  // the test's thread plays the main thread
            [this]() -> WindowServices& { return window_; },
            credentials_,
            updater_,
            [this](const std::string& url) { opened_.push_back(url); },
            [this] { ++restarts_; },
            [this](std::string_view event, const nlohmann::json& payload) {
              events_.push_back({std::string(event), payload});
            },
            [this]() -> std::optional<std::filesystem::path> { return folder_.path() / "video.sorvane.desktop"; },
            "1.6.0",
            [this](const Json& paths) { picked_.add(paths); }}) {}

  shell::Answer call(const std::string& name, Json args = Json::object()) {
    auto answered = std::make_shared<std::promise<shell::Answer>>();
    auto answer = answered->get_future();
    services_.submit(name, std::move(args), [answered](shell::Answer a) { answered->set_value(std::move(a)); });
    return answer.get();
  }

  sorvane::testing::TempFolder folder_;
  HeadlessWindowServices window_;
  CredentialStore credentials_;
  Updater updater_;
  std::vector<std::string> opened_;
  std::atomic<int> restarts_{0};
  std::vector<std::pair<std::string, nlohmann::json>> events_;
  PickedPaths picked_;
  PlatformServices services_;
};

TEST_F(PlatformServicesTest, OnlyTheOperationsTheInterfaceUsesArePermitted) {
  for (const char* name : {"fs.read_file", "fs.write_text_file", "http.fetch", "window.set_title", "window.close",
                           "dialog.save", "dialog.message", "opener.open_path", "process.exit", "updater.download",
                           "updater.install", "shell.execute", "test.preset_dialog_answer", "", "app.version/x"}) {
    SCOPED_TRACE(name);
    const auto answer = call(name);
    EXPECT_FALSE(answer.resolved);
    EXPECT_EQ(answer.value, Json("Platform operation " + std::string(name) + " not permitted"));
  }
  EXPECT_EQ(restarts_, 0);
}

TEST_F(PlatformServicesTest, AppInformationAndPaths) {
  struct Case {
    const char* name;
    Json args;
    Json expected;
  };
  const std::vector<Case> cases = {
      {"app.version", Json::object(), "1.6.0"},
      {"path.app_data_dir", Json::object(), (folder_.path() / "video.sorvane.desktop").string()},
      {"path.join", {{"parts", {"/data/video.sorvane.desktop", "renders", "a.mp4"}}},
       "/data/video.sorvane.desktop/renders/a.mp4"},
      {"path.join", {{"parts", Json::array()}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto answer = call(c.name, c.args);
    EXPECT_TRUE(answer.resolved) << answer.value;
    EXPECT_EQ(answer.value, c.expected);
  }
  const auto bad = call("path.join", {{"parts", "renders"}});
  EXPECT_FALSE(bad.resolved);
  EXPECT_NE(bad.value.get<std::string>().find("invalid args `parts` for platform operation path.join"),
            std::string::npos)
      << bad.value;
}

TEST_F(PlatformServicesTest, WithoutAWindowFullScreenIsRefusedPlainly) {
  EXPECT_EQ(call("window.is_fullscreen").value, Json(false));
  EXPECT_TRUE(call("window.set_fullscreen", {{"fullscreen", false}}).resolved);
  const auto enter = call("window.set_fullscreen", {{"fullscreen", true}});
  EXPECT_FALSE(enter.resolved);
  EXPECT_NE(enter.value.get<std::string>().find("no window"), std::string::npos);
  EXPECT_FALSE(call("window.set_fullscreen", {{"fullscreen", "yes"}}).resolved);
}

TEST_F(PlatformServicesTest, DialogAnswersWithPresetAnswersOnlyUnderTestControls) {
  const Json options = {{"options", {{"directory", false}, {"multiple", true},
                                     {"filters", {{{"name", "Video"}, {"extensions", {"mp4", "mov"}}}}}}}};
  EXPECT_FALSE(call("dialog.open", options).resolved) << "no window and no preset answer";
  EXPECT_EQ(call("dialog.available").value, Json(false)) << "the page shows its file choices unavailable";

  services_.enable_test_controls(window_);
  EXPECT_EQ(call("dialog.available").value, Json(true)) << "a test answers the dialogs";
  for (const Json& preset : {Json({"/media/card/a.mp4", "/media/card/b.mp4"}), Json("/media/card"), Json(nullptr)}) {
    EXPECT_TRUE(call("test.preset_dialog_answer", {{"answer", preset}}).resolved);
    const auto answer = call("dialog.open", options);
    EXPECT_TRUE(answer.resolved);
    EXPECT_EQ(answer.value, preset);
  }
  // What the operator picked is known to the commands, resolved; what does
  // not exist, and the whole system, never is.
  EXPECT_TRUE(picked_.list().empty());
  std::filesystem::create_directories(folder_.path() / "share" / "jumps");
  std::ofstream(folder_.path() / "share" / "b.mp4") << "clip";
  std::filesystem::create_symlink(folder_.path() / "share" / "jumps", folder_.path() / "jumps-link");
  for (const Json& preset : {Json((folder_.path() / "jumps-link").string()),
                             Json({(folder_.path() / "share/b.mp4").string(), "/", "/no/such/file.mp4"})}) {
    call("test.preset_dialog_answer", {{"answer", preset}});
    call("dialog.open", options);
  }
  const auto share = std::filesystem::canonical(folder_.path() / "share");
  EXPECT_EQ(picked_.list(), (std::vector<std::filesystem::path>{share / "b.mp4", share / "jumps"}));

  const auto bad_filter = call("dialog.open", {{"options", {{"filters", {{{"name", "Video"}}}}}}});
  EXPECT_FALSE(bad_filter.resolved);
  EXPECT_NE(bad_filter.value.get<std::string>().find("extensions"), std::string::npos) << bad_filter.value;
}

TEST_F(PlatformServicesTest, OpenerOpensHttpsAddressesOnly) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://sorvane.video/download", true},
      {"HTTPS://Sorvane.video/download?v=1.6.0#top", true},
      {"http://sorvane.video/download", false},
      {"file:///etc/passwd", false},
      {"/etc/passwd", false},
      {"~/Applications/Sorvane.app", false},
      {"javascript:alert(1)", false},
      {"mailto:ops@sorvane.video", false},
      {"https://", false},
      {"https:///etc/passwd", false},
      {" https://sorvane.video", false},
      {"https://sorvane.video/a b", false},
      {"https://sorvane.video/\n--x", false},
      {"", false},
  };
  for (const auto& [url, accepted] : cases) {
    SCOPED_TRACE(url);
    const auto answer = call("opener.open_url", {{"url", url}});
    EXPECT_EQ(answer.resolved, accepted) << answer.value;
    if (!accepted) {
      EXPECT_NE(answer.value.get<std::string>().find("Only https: addresses can be opened"), std::string::npos);
    }
  }
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://sorvane.video/download",
                                               "HTTPS://Sorvane.video/download?v=1.6.0#top"}));
}

TEST_F(PlatformServicesTest, CredentialsRoundTripInMemoryWithoutASecretService) {
  EXPECT_EQ(call("credentials.get", {{"key", "auth-token"}}).value, Json(nullptr));
  EXPECT_TRUE(call("credentials.set", {{"key", "auth-token"}, {"value", "tok-1 secret"}}).resolved);
  EXPECT_EQ(call("credentials.get", {{"key", "auth-token"}}).value, Json("tok-1 secret"));
  EXPECT_TRUE(call("credentials.set", {{"key", "auth-token"}, {"value", "tok-2"}}).resolved);
  EXPECT_EQ(call("credentials.get", {{"key", "auth-token"}}).value, Json("tok-2"));
  EXPECT_EQ(call("credentials.get", {{"key", "other"}}).value, Json(nullptr));
  EXPECT_TRUE(call("credentials.remove", {{"key", "auth-token"}}).resolved);
  EXPECT_TRUE(call("credentials.remove", {{"key", "auth-token"}}).resolved) << "removing nothing is fine";
  EXPECT_EQ(call("credentials.get", {{"key", "auth-token"}}).value, Json(nullptr));
  EXPECT_TRUE(credentials_.in_memory());

  EXPECT_FALSE(call("credentials.set", {{"key", ""}, {"value", "x"}}).resolved);
  EXPECT_FALSE(call("credentials.set", {{"key", "k"}}).resolved);
  EXPECT_FALSE(call("credentials.get", {{"key", 5}}).resolved);
}

TEST_F(PlatformServicesTest, RestartAnswersThenAsksForIt) {
  const auto answer = call("process.restart");
  EXPECT_TRUE(answer.resolved);
  EXPECT_EQ(answer.value, Json(nullptr));
  // The answer goes out first, so the page hears it before the app ends;
  // the restart follows on the operation's own thread.
  for (int i = 0; i < 2000 && restarts_ == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(restarts_, 1);
}

TEST_F(PlatformServicesTest, UpdaterFailuresAreRejectionsWithTheirCause) {
  const auto check = call("updater.check");
  EXPECT_FALSE(check.resolved);
  EXPECT_NE(check.value.get<std::string>().find("No usable update key"), std::string::npos) << check.value;
  const auto install = call("updater.download_and_install", {{"id", "nope"}});
  EXPECT_FALSE(install.resolved);
  EXPECT_TRUE(events_.empty());
}

TEST_F(PlatformServicesTest, ThePageReachesThemOverHttpBehindTheAccessGuard) {
  EventHub events;
  AssetScope scope({folder_.path()});
  MainLoop loop;
  DesktopAppHandle handle(events, scope, loop);
  CommandBridge bridge(testing::test_dispatcher(handle), [](std::function<void()> job) { job(); });
  AppServer server(scope, events, bridge, PageSettings{"default-src 'self'", ""},
                   PlatformHook{[this](const std::string& name) { return services_.refusal(name); },
                                [this](const std::string& name, Json args, shell::AnswerChannel answer) {
                                  services_.submit(name, std::move(args), std::move(answer));
                                }});
  server.start(0);
  const std::string set_cookie = server.access().session_cookie();
  const std::string cookie = set_cookie.substr(0, set_cookie.find(';'));
  const httplib::Headers page = {{"Cookie", cookie}, {"Origin", server.access().origin()}};
  httplib::Client client("127.0.0.1", server.port());

  testing::PageStreamClient stream(server.port(), cookie, server.access().origin(), "p1");
  stream.open();
  EXPECT_EQ(stream.send("/platform/app.version", "v", "").first, AppServer::kAcceptedStatus);
  EXPECT_EQ(stream.answer("v").value().dump(), R"({"call":"v","resolved":true,"value":"1.6.0"})");

  auto refused = client.Post("/platform/fs.read_file", page, R"({"path":"/etc/passwd"})", "application/json");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, AppServer::kRejectedStatus);
  EXPECT_EQ(refused->body, "\"Platform operation fs.read_file not permitted\"");

  auto not_json = client.Post("/platform/path.join", page, "{parts", "application/json");
  ASSERT_TRUE(not_json);
  EXPECT_EQ(not_json->status, AppServer::kRejectedStatus);

  auto no_cookie = client.Post("/platform/app.version", httplib::Headers{{"Origin", server.access().origin()}}, "",
                               "application/json");
  ASSERT_TRUE(no_cookie);
  EXPECT_EQ(no_cookie->status, 403);
  auto other_origin = client.Post("/platform/credentials.get",
                                  httplib::Headers{{"Cookie", cookie}, {"Origin", "https://evil.example"}},
                                  R"({"key":"auth-token"})", "application/json");
  ASSERT_TRUE(other_origin);
  EXPECT_EQ(other_origin->status, 403);
  server.stop();
}

}  // namespace
}  // namespace sorvane::host
