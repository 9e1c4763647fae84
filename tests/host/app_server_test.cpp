// The app server over real HTTP on 127.0.0.1, with the test dispatcher.
#include "host/app_server.h"
#include "host/desktop_app_handle.h"
#include "test_dispatcher.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <future>
#include <optional>
#include <utility>

namespace sorvane::host {
namespace {
namespace fs = std::filesystem;

class AppServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() /
            ("app_server_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_ / "root");
    fs::create_directories(base_ / "outside");
    std::string bytes(1000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    std::ofstream(base_ / "root" / "clip.mp4", std::ios::binary) << bytes;
    std::ofstream(base_ / "outside" / "home-clip.mov", std::ios::binary) << bytes;
    content_ = bytes;

    scope_ = std::make_unique<AssetScope>(std::vector<fs::path>{base_ / "root"});
    handle_ = std::make_unique<DesktopAppHandle>(events_, *scope_, loop_);
    // No event loop runs here: the test's "main thread" is the caller's.
    bridge_ = std::make_unique<CommandBridge>(testing::test_dispatcher(*handle_),
                                              [](std::function<void()> job) { job(); });
    server_ = std::make_unique<AppServer>(*scope_, events_, *bridge_,
                                          PageSettings{"default-src 'self'", "https://api.example.test"});
    server_->start(0);
    const std::string cookie = server_->access().session_cookie();
    cookie_ = cookie.substr(0, cookie.find(';'));
  }
  void TearDown() override {
    server_->stop();
    fs::remove_all(base_);
  }

  httplib::Client client() const {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(std::chrono::seconds(20));
    return c;
  }
  httplib::Headers page_headers() const {
    return {{"Cookie", cookie_}, {"Origin", server_->access().origin()}};
  }
  httplib::Result invoke(const std::string& encoded_name, const std::string& body) const {
    return client().Post(("/ipc/" + encoded_name).c_str(), page_headers(), body, "application/json");
  }
  std::string asset_url(const fs::path& file) const {
    // As the page's assetUrl() writes it: every byte but unreserved ones escaped.
    std::string url = "/asset/";
    for (unsigned char c : file.string()) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
        url += static_cast<char>(c);
      } else {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        url += escaped;
      }
    }
    return url;
  }

  fs::path base_;
  std::string content_;
  EventHub events_;
  MainLoop loop_;
  std::unique_ptr<AssetScope> scope_;
  std::unique_ptr<DesktopAppHandle> handle_;
  std::unique_ptr<CommandBridge> bridge_;
  std::unique_ptr<AppServer> server_;
  std::string cookie_;
};

TEST_F(AppServerTest, RefusesRequestsThatDoNotComeFromThePage) {
  const std::string own_host = "127.0.0.1:" + std::to_string(server_->port());
  struct Case {
    const char* what;
    std::string method;
    std::string path;
    httplib::Headers headers;
  };
  const std::vector<Case> cases = {
      {"page without cookie", "GET", "/", {}},
      {"page with a wrong cookie", "GET", "/",
       {{"Cookie", cookie_.substr(0, cookie_.find('=') + 1) + std::string(64, '0')}}},
      {"page for a foreign Host", "GET", "/", {{"Cookie", cookie_}, {"Host", "evil.example"}}},
      {"asset without cookie", "GET", asset_url(base_ / "root" / "clip.mp4"), {}},
      {"events without cookie", "GET", "/events", {}},
      {"entry URL with a wrong key", "GET", "/?key=" + std::string(64, '0'), {}},
      {"invoke without cookie", "POST", "/ipc/echo", {{"Origin", server_->access().origin()}}},
      {"invoke without Origin", "POST", "/ipc/echo", {{"Cookie", cookie_}}},
      {"invoke from a foreign Origin", "POST", "/ipc/echo",
       {{"Cookie", cookie_}, {"Origin", "https://evil.example"}}},
      {"invoke for a foreign Host", "POST", "/ipc/echo",
       {{"Cookie", cookie_}, {"Origin", server_->access().origin()}, {"Host", "localhost"}}},
  };
  for (const Case& c : cases) {
    auto response = c.method == "GET" ? client().Get(c.path.c_str(), c.headers)
                                      : client().Post(c.path.c_str(), c.headers, "{}", "application/json");
    ASSERT_TRUE(response) << c.what;
    EXPECT_EQ(response->status, 403) << c.what;
  }
}

TEST_F(AppServerTest, EntryUrlTradesTheKeyForASessionCookie) {
  const std::string entry = server_->access().entry_url();
  auto response = client().Get(entry.substr(entry.find("/?")).c_str());
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 303);
  EXPECT_EQ(response->get_header_value("Location"), "/");
  const std::string set_cookie = response->get_header_value("Set-Cookie");
  EXPECT_EQ(set_cookie.substr(0, set_cookie.find(';')), cookie_);
  EXPECT_NE(set_cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(set_cookie.find("SameSite=Strict"), std::string::npos);

  auto page = client().Get("/", {{"Cookie", cookie_}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Security-Policy"), "default-src 'self'");
  EXPECT_NE(page->body.find("<html"), std::string::npos);
  // The page learns the run's service address before any script runs.
  EXPECT_NE(page->body.find("<meta name=\"sorvane-service-url\" content=\"https://api.example.test\" />"),
            std::string::npos)
      << page->body;
  EXPECT_EQ(client().Get("/no-such-file.js", {{"Cookie", cookie_}})->status, 404);
}

TEST_F(AppServerTest, InvocationsAnswerWithTheResultOrTheErrorText) {
  struct Case {
    std::string name;  // as it appears in the URL
    std::string body;
    int status;
    nlohmann::json answer;
  };
  const std::vector<Case> cases = {
      {"echo", R"({"videoPath":"/a b.mp4","n":[1,2]})", 200, {{"videoPath", "/a b.mp4"}, {"n", {1, 2}}}},
      {"echo", "", 200, nlohmann::json::object()},
      {"later", R"({"value":42})", 200, 42},
      {"fail", R"({"message":"Path is outside allowed directories"})", 400,
       "Path is outside allowed directories"},
      {"nope", "{}", 400, "Command nope not found"},
      {"Echo", "{}", 400, "Command Echo not found"},
      {"echo%20", "{}", 400, "Command echo  not found"},
      {"drop", "{}", 400, "Command drop ended without an answer"},
      {"echo", "{not json", 400, "invalid args for command `echo`: the body is not JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.body);
    auto response = invoke(c.name, c.body);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(nlohmann::json::parse(response->body), c.answer);
  }
}

TEST_F(AppServerTest, ManyInvocationsWaitAtOnce) {
  // Long commands (a card copy, uploads, QR scans) each hold a request open;
  // none of them may keep the others from being served. `gather` answers
  // only when all have arrived, so too few server threads hang this test.
  static constexpr int kWaiting = 12;
  std::vector<std::future<nlohmann::json>> answers;
  for (int i = 0; i < kWaiting; ++i) {
    answers.push_back(std::async(std::launch::async, [this] {
      auto response = invoke("gather", nlohmann::json{{"count", kWaiting}}.dump());
      return response ? nlohmann::json::parse(response->body)
                      : nlohmann::json("no answer: " + httplib::to_string(response.error()));
    }));
  }
  for (auto& answer : answers) EXPECT_EQ(answer.get(), kWaiting);
  EXPECT_EQ(nlohmann::json::parse(invoke("later", R"({"value":"x"})")->body), "x");
}

TEST_F(AppServerTest, EventsReachAnOpenStream) {
  std::promise<std::string> received;
  std::atomic<bool> emitted{false};
  std::string buffer;
  std::thread reader([&] {
    httplib::Client c = client();
    c.Get("/events", {{"Cookie", cookie_}}, [&](const char* data, std::size_t length) {
      buffer.append(data, length);
      if (!emitted.exchange(true)) {
        // The stream is open (its first comment arrived): emit now.
        std::thread([this] {
          invoke("emit", R"({"event":"media-copy-progress","payload":{"copyJobId":"j1","progress":0.5}})");
          events_.publish("bad name\ndata: x", nlohmann::json(1));
        }).detach();
      }
      const auto end = buffer.find("\n\n", buffer.find("event:") == std::string::npos
                                               ? buffer.size()
                                               : buffer.find("event:"));
      if (end != std::string::npos) {
        received.set_value(buffer.substr(buffer.find("event:"), end - buffer.find("event:") + 2));
        return false;
      }
      return true;
    });
  });
  auto frame = received.get_future();
  ASSERT_EQ(frame.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(frame.get(),
            "event: media-copy-progress\ndata: {\"copyJobId\":\"j1\",\"progress\":0.5}\n\n");
  reader.join();
}

TEST_F(AppServerTest, StoppingEndsOpenStreamsAndConnectionsWithoutWaitingOnThem) {
  // What a browser holds open: an event stream, a kept-alive connection
  // between requests, and one opened ahead of need that never sent a
  // request. Stopping ends the stream with a complete answer and closes the
  // others at once instead of waiting out their keep-alive time (30 s).
  std::promise<void> stream_open;
  std::optional<httplib::Result> stream_end;
  std::thread stream([&] {
    httplib::Client c = client();
    bool first = true;
    stream_end = c.Get("/events", {{"Cookie", cookie_}}, [&](const char*, std::size_t) {
      if (std::exchange(first, false)) stream_open.set_value();
      return true;
    });
  });
  httplib::Client kept = client();
  kept.set_keep_alive(true);
  ASSERT_EQ(kept.Get("/asset/missing", {{"Cookie", cookie_}})->status, 403);
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(server_->port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(stream_open.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);

  auto stopped = std::async(std::launch::async, [this] { server_->stop(); });
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "stop waited on a connection without a request";
  stream.join();
  ASSERT_TRUE(stream_end.has_value());
  EXPECT_EQ(stream_end->error(), httplib::Error::Success);
  char byte = 0;
  EXPECT_EQ(::recv(silent, &byte, 1, 0), 0) << "the silent connection is closed";
  ::close(silent);
  EXPECT_FALSE(kept.Get("/asset/missing", {{"Cookie", cookie_}})) << "no request is served after stop";
}

TEST_F(AppServerTest, AssetsAnswerRangesWithinTheScope) {
  const httplib::Headers cookie{{"Cookie", cookie_}};
  const std::string url = asset_url(base_ / "root" / "clip.mp4");

  auto whole = client().Get(url.c_str(), cookie);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, content_);
  EXPECT_EQ(whole->get_header_value("Content-Type"), "video/mp4");
  EXPECT_EQ(whole->get_header_value("Accept-Ranges"), "bytes");

  auto part = client().Get(url.c_str(), {{"Cookie", cookie_}, {"Range", "bytes=100-199"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 100-199/1000");
  EXPECT_EQ(part->body, content_.substr(100, 100));

  auto tail = client().Get(url.c_str(), {{"Cookie", cookie_}, {"Range", "bytes=990-5000"}});
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->status, 206);
  EXPECT_EQ(tail->get_header_value("Content-Range"), "bytes 990-999/1000");
  EXPECT_EQ(tail->body, content_.substr(990));

  auto beyond = client().Get(url.c_str(), {{"Cookie", cookie_}, {"Range", "bytes=1000-"}});
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->status, 416);
  EXPECT_EQ(beyond->get_header_value("Content-Range"), "bytes */1000");
}

TEST_F(AppServerTest, AssetsOutsideTheScopeAreRefusedUntilGranted) {
  const httplib::Headers cookie{{"Cookie", cookie_}};
  const fs::path home_clip = base_ / "outside" / "home-clip.mov";
  fs::create_symlink(home_clip, base_ / "root" / "link-out.mov");

  EXPECT_EQ(client().Get(asset_url(home_clip).c_str(), cookie)->status, 403);
  EXPECT_EQ(client().Get(asset_url(base_ / "root" / "link-out.mov").c_str(), cookie)->status, 403);
  EXPECT_EQ(client().Get("/asset/%2Fetc%2Fpasswd", cookie)->status, 403);
  EXPECT_EQ(client().Get(asset_url(base_ / "root" / ".." / "outside" / "home-clip.mov").c_str(),
                         cookie)->status, 403);

  auto grant = invoke("grant", nlohmann::json{{"path", home_clip.string()}}.dump());
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->status, 200);
  auto granted = client().Get(asset_url(home_clip).c_str(), cookie);
  ASSERT_TRUE(granted);
  EXPECT_EQ(granted->status, 200);
  EXPECT_EQ(granted->get_header_value("Content-Type"), "video/quicktime");
  EXPECT_EQ(granted->body, content_);

  auto missing = invoke("grant", nlohmann::json{{"path", (base_ / "nothing.mp4").string()}}.dump());
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 400);
}

}  // namespace
}  // namespace sorvane::host
