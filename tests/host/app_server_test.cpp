// The app server over real HTTP on 127.0.0.1, with the test dispatcher.
#include "host/app_server.h"
#include "host/desktop_app_handle.h"
#include "page_stream_client.h"
#include "test_dispatcher.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <utility>

namespace sorvane::host {
namespace {
namespace fs = std::filesystem;

// A plain TCP connection to the server, for what no HTTP client sends.
int connect_to(int port) {
  // Returns a connected socket that the caller must close, or -1 after closing it here when the
  // connection fails.
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(sock);
    return -1;
  }
  return sock;
}

// MSG_NOSIGNAL keeps a send on a connection the server has already closed from ending the test
// process with SIGPIPE. The result is ignored because some tests go on sending until they notice
// the close.
void send_text(int sock, const std::string& text) { ::send(sock, text.data(), text.size(), MSG_NOSIGNAL); }

// Everything until the server closes (or `limit` passes).
std::string read_until_closed(int sock, std::chrono::seconds limit = std::chrono::seconds(20)) {
  // The timeout applies to each wait for more bytes, so a server that keeps sending can hold the
  // call longer than the limit.
  timeval timeout{static_cast<time_t>(limit.count()), 0};
  ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string got;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
    // Zero is an orderly close and a negative value a reset or a timeout. All of them return what
    // was read so far, so callers judge by the text.
    if (n <= 0) return got;
    got.append(buffer, static_cast<std::size_t>(n));
  }
}

// Looks without waiting and without taking the byte. Only "nothing to read yet" counts as open;
// unread data gives false, so this suits connections on which the server has sent nothing. Use
// open_after_draining for the others.
bool still_open(int sock) {
  char byte = 0;
  const ssize_t n = ::recv(sock, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// Whether the server still holds the connection once what it sent is read.
bool open_after_draining(int sock) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(sock, buffer, sizeof buffer, MSG_DONTWAIT);
    // Data that already arrived says nothing about the connection's state, so it is read away
    // until recv reports either nothing yet or the end.
    if (n > 0) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// Runs a fresh server for each test, over a folder of its own with one clip inside the asset scope
// and one outside it. Tests talk to it as a browser would, through the client helpers, or over
// bare sockets where a client library would not send such a request. The port, origin and cookie
// exist only after SetUp has started the server.
class AppServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep parallel runs apart; a folder left by an earlier run with the
    // same name is removed first.
    base_ = fs::temp_directory_path() /
            ("app_server_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base_);
    fs::create_directories(base_ / "root");
    fs::create_directories(base_ / "outside");
    std::string bytes(1000, '\0');
    // The letters repeat every 26 bytes, so content shows its position: byte 100 is 'w', since 100
    // % 26 is 22. An answer that starts one byte off is noticed.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
    std::ofstream(base_ / "root" / "clip.mp4", std::ios::binary) << bytes;
    // Same content as the inner clip, so only the place of the file decides between refusal and
    // delivery. The temporary streams close at the end of their statements, before the server
    // starts.
    std::ofstream(base_ / "outside" / "home-clip.mov", std::ios::binary) << bytes;
    content_ = bytes;

    // Only "root" is in scope at the start; "outside" is reached through the grant command.
    scope_ = std::make_unique<AssetScope>(std::vector<fs::path>{base_ / "root"});
    handle_ = std::make_unique<DesktopAppHandle>(events_, *scope_, loop_);
    // No event loop runs here: the test's "main thread" is the caller's.
    bridge_ = std::make_unique<CommandBridge>(testing::test_dispatcher(*handle_),
                                              [](std::function<void()> job) { job(); });
    // The server works on the scope, event hub and bridge of this fixture, so they are created
    // before it.
    server_ = std::make_unique<AppServer>(*scope_, events_, *bridge_,
                                          PageSettings{"default-src 'self'", "https://api.example.test"},
                                          PlatformHook{}, timing());
    // Port 0 lets the system choose a free one, so tests ask port() for it and do not assume a
    // number.
    server_->start(0);
    const std::string cookie = server_->access().session_cookie();
    // Only name=value is kept, because a request's Cookie header carries none of the attributes
    // that follow the first semicolon.
    cookie_ = cookie.substr(0, cookie.find(';'));
  }
  // SetUp calls this after the whole object is constructed, so the override of a derived fixture
  // takes effect.
  virtual HttpTiming timing() const { return {}; }
  void TearDown() override {
    // The server stops before its files are removed. A test that has stopped it itself makes this
    // a second call, which stop must bear.
    server_->stop();
    fs::remove_all(base_);
  }

  // A new client means a new connection. The read timeout turns an answer that never comes into a
  // failed result.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_read_timeout(std::chrono::seconds(20));
    return c;
  }
  // Cookie and Origin together are what a POST needs to be admitted; a GET gets by with the cookie
  // alone.
  httplib::Headers page_headers() const {
    return {{"Cookie", cookie_}, {"Origin", server_->access().origin()}};
  }
  testing::PageStreamClient page_client(std::string page) const {
    return testing::PageStreamClient(server_->port(), cookie_, server_->access().origin(), std::move(page));
  }
  std::string asset_url(const fs::path& file) const {
    // As the page's assetUrl() writes it: every byte but unreserved ones escaped.
    std::string url = "/asset/";
    // unsigned char keeps isalnum defined for bytes above 127. Slashes are escaped too, so "/a
    // b.mp4" becomes "/asset/%2Fa%20b.mp4", with the path as one segment.
    for (unsigned char c : file.string()) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
        url += static_cast<char>(c);
      } else {
        // Room for the percent sign, two hex digits and the closing zero.
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", c);
        url += escaped;
      }
    }
    return url;
  }

  // Members are destroyed in reverse order, so the server goes before the bridge, handle, scope
  // and event hub it was built on. Keep server_ below them.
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
    // Each case uses its own connection, so none depends on how the server left the one before.
    auto response = c.method == "GET" ? client().Get(c.path.c_str(), c.headers)
                                      : client().Post(c.path.c_str(), c.headers, "{}", "application/json");
    // A result without a response would be dereferenced on the next line, so the test has to stop
    // here.
    ASSERT_TRUE(response) << c.what;
    EXPECT_EQ(response->status, 403) << c.what;
  }
}

TEST_F(AppServerTest, EntryUrlTradesTheKeyForASessionCookie) {
  const std::string entry = server_->access().entry_url();
  // The entry URL is absolute while the client wants a path. Searching for "/?" skips the slashes
  // after "http:" and leaves "/?key=" with the secret.
  auto response = client().Get(entry.substr(entry.find("/?")).c_str());
  ASSERT_TRUE(response);
  // The client does not follow redirects by itself, so the 303 is visible here. Its target "/" no
  // longer contains the key.
  EXPECT_EQ(response->status, 303);
  EXPECT_EQ(response->get_header_value("Location"), "/");
  const std::string set_cookie = response->get_header_value("Set-Cookie");
  // Only the pair before the first semicolon is compared; the attributes are checked on the lines
  // after it.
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

TEST_F(AppServerTest, CallsAreTakenAtOnceAndAnsweredOnThePageStream) {
  auto page = page_client("p1");
  page.open();
  struct Case {
    std::string name;  // as it appears in the URL
    std::string body;
    bool resolved;
    nlohmann::json value;
  };
  // Names are matched exactly after URL decoding: "Echo" is unknown, and "echo%20" becomes "echo "
  // with its space, hence the two spaces in its message. An empty body counts as an empty object.
  const std::vector<Case> cases = {
      {"echo", R"({"videoPath":"/a b.mp4","n":[1,2]})", true, {{"videoPath", "/a b.mp4"}, {"n", {1, 2}}}},
      {"echo", "", true, nlohmann::json::object()},
      {"later", R"({"value":42})", true, 42},
      {"fail", R"({"message":"Path is outside allowed directories"})", false, "Path is outside allowed directories"},
      {"nope", "{}", false, "Command nope not found"},
      {"Echo", "{}", false, "Command Echo not found"},
      {"echo%20", "{}", false, "Command echo  not found"},
      {"drop", "{}", false, "Command drop ended without an answer"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name + " " + c.body);
    const std::string call = "c" + std::to_string(i);
    const auto [status, body] = page.send("/ipc/" + c.name, call, c.body);
    // Even an unknown command is accepted at this point; its failure arrives on the page stream
    // like any other answer.
    EXPECT_EQ(status, AppServer::kAcceptedStatus) << body;
    const auto answer = page.answer(call);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["resolved"], c.resolved);
    // The answer keeps its key order while the expected value sorts its keys. Writing it out and
    // parsing it again removes that difference, and the order itself is checked after the loop.
    EXPECT_EQ(nlohmann::json::parse((*answer)["value"].dump()), c.value);
  }
  // A record keeps its key order on the way to the page.
  page.send("/ipc/echo", "ordered", R"({"z":1,"a":2,"m":3})");
  EXPECT_EQ(page.answer("ordered").value()["value"].dump(), R"({"z":1,"a":2,"m":3})");
}

TEST_F(AppServerTest, CallsRefusedBeforeTheyRunAnswerTheRequestItself) {
  // The stream is never opened, so whatever comes back can only be the response to the request.
  auto page = page_client("p1");
  const auto [bad_json, bad_json_body] = page.send("/ipc/echo", "c1", "{not json");
  EXPECT_EQ(bad_json, AppServer::kRejectedStatus);
  EXPECT_EQ(nlohmann::json::parse(bad_json_body), "invalid args for command `echo`: the body is not JSON");
  // Empty, with a space, with a quote: none of them may serve as a call id.
  for (const char* call : {"", "a b", "x\"y"}) {
    const auto [status, body] = page.send("/ipc/echo", call, "{}");
    EXPECT_EQ(status, AppServer::kRejectedStatus) << call;
    EXPECT_EQ(nlohmann::json::parse(body), "The call of echo carries no valid page and call id") << call;
  }
  auto no_ids = client().Post("/ipc/echo", page_headers(), "{}", "application/json");
  ASSERT_TRUE(no_ids);
  EXPECT_EQ(no_ids->status, AppServer::kRejectedStatus);
}

TEST_F(AppServerTest, ManyLongCallsInFlightLeaveTheRequestsFreeAndAnswerOutOfOrder) {
  // Sixteen long commands (copies, scans, uploads) are in flight, each taken
  // at once; a short call still answers meanwhile; the long ones end in the
  // reverse order of their start and each answer reaches its own call.
  auto page = page_client("p1");
  page.open();
  static constexpr int kLong = 16;
  // Each hold waits under its own key until a release names the same key.
  for (int i = 0; i < kLong; ++i) {
    const auto [status, body] =
        page.send("/ipc/hold", "long" + std::to_string(i), nlohmann::json{{"key", "k" + std::to_string(i)}}.dump());
    ASSERT_EQ(status, AppServer::kAcceptedStatus) << body;
  }
  page.send("/ipc/echo", "poll", R"({"n":1})");
  EXPECT_EQ(page.answer("poll").value()["value"], nlohmann::ordered_json({{"n", 1}}));
  // A wait of zero looks only at what has arrived: the short call was answered while the first
  // long one was still held.
  EXPECT_FALSE(page.answer("long0", std::chrono::milliseconds(0)));

  for (int i = kLong - 1; i >= 0; --i) {
    page.send("/ipc/release", "release" + std::to_string(i),
              nlohmann::json{{"key", "k" + std::to_string(i)}, {"value", i * 10}}.dump());
  }
  // The value ties the answer to its call: long3 must bring 30, so an answer given to the wrong
  // call shows.
  for (int i = 0; i < kLong; ++i) {
    const auto answer = page.answer("long" + std::to_string(i));
    ASSERT_TRUE(answer) << i;
    EXPECT_EQ((*answer)["value"], i * 10);
  }
  const auto events = page.events();
  // Index of a call's answer in order of arrival. A missing answer gives the number of events, but
  // the loop above has already required each one.
  const auto position = [&](const std::string& call) {
    return std::find_if(events.begin(), events.end(),
                        [&](const auto& e) { return e.event == "ipc-answer" && e.payload["call"] == call; }) -
           events.begin();
  };
  EXPECT_LT(position("long15"), position("long0"));
}

TEST_F(AppServerTest, AStreamThatDroppedResumesWithEveryAnswerAndEventItMissed) {
  auto page = page_client("p1");
  page.open();
  page.send("/ipc/hold", "a", R"({"key":"a"})");
  page.send("/ipc/emit", "e1", R"({"event":"media-copy-progress","payload":{"copyJobId":"j1","progress":0.25}})");
  ASSERT_TRUE(page.answer("e1"));
  ASSERT_TRUE(page.event("media-copy-progress"));
  // Taken before the drop, since this id tells the server where the page's stream has to resume.
  const auto last = page.last_id();
  page.drop();

  // While the page is away: its long call ends, a copy goes on, and another
  // page's call is answered.
  auto other = page_client("p2");
  // Released by the other page, yet the answer of "a" belongs to the page that made the call.
  other.send("/ipc/release", "r", R"({"key":"a","value":"done"})");
  other.send("/ipc/emit", "e2",
             R"({"event":"media-copy-file-complete","payload":{"copyJobId":"j1","index":1}})");
  other.send("/ipc/echo", "theirs", "{}");
  other.open();
  // This is the last thing sent while the first page is away. Waiting for it makes sure there is
  // something missed before the stream resumes.
  ASSERT_TRUE(other.answer("theirs"));

  page.open(last);
  EXPECT_EQ(page.answer("a").value()["value"], "done");
  const auto complete = page.event("media-copy-file-complete");
  ASSERT_TRUE(complete);
  EXPECT_EQ(complete->payload["index"], 1);
  // Nothing twice, nothing of the other page's.
  EXPECT_FALSE(page.event("media-copy-progress", 1, std::chrono::milliseconds(200)));
  // Absence can only be shown by waiting a while. The check after it needs no further wait, since
  // a stray answer would have had this time to arrive.
  EXPECT_FALSE(page.answer("theirs", std::chrono::milliseconds(200)));
  EXPECT_FALSE(page.answer("r", std::chrono::milliseconds(0)));
}

TEST_F(AppServerTest, ARefusedRequestCarriesNoSessionFurther) {
  // Cookie-less requests never reach a handler, whatever they carry.
  auto response = client().Post("/ipc/hold", {{"Origin", server_->access().origin()},
                                               {"X-Sorvane-Page", "p"}, {"X-Sorvane-Call", "1"}},
                                "{}", "application/json");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 403);
}

TEST_F(AppServerTest, EventsReachAnOpenStream) {
  auto page = page_client("p1");
  page.open();
  page.send("/ipc/emit", "e", R"({"event":"media-copy-progress","payload":{"copyJobId":"j1","progress":0.5}})");
  // In the event stream format a line break ends a field, so this name would write a data line of
  // its own if it were sent as it is. The loop below makes sure the name reaches no page.
  events_.publish("bad name\ndata: x", nlohmann::json(1));
  const auto received = page.event("media-copy-progress");
  ASSERT_TRUE(received);
  // The id is what a page names later to resume after this event.
  EXPECT_TRUE(received->id.has_value());
  EXPECT_EQ(received->payload, nlohmann::ordered_json({{"copyJobId", "j1"}, {"progress", 0.5}}));
  ASSERT_TRUE(page.answer("e"));
  for (const auto& event : page.events()) EXPECT_NE(event.event, "bad name\ndata: x");
  // Session and origin are in order here; only the page name is missing, so the answer is 400 and
  // not 403.
  auto no_page = client().Get("/events", {{"Cookie", cookie_}});
  ASSERT_TRUE(no_page);
  EXPECT_EQ(no_page->status, 400);
}

TEST_F(AppServerTest, StoppingEndsOpenStreamsAndConnectionsWithoutWaitingOnThem) {
  // What a browser holds open: an event stream, a kept-alive connection
  // between requests, and one opened ahead of need that never sent a
  // request. Stopping ends the stream with a complete answer and closes the
  // others at once instead of waiting out their keep-alive time (30 s).
  std::promise<void> stream_open;
  // Written by the stream thread and read only after the join below, so it needs no lock.
  std::optional<httplib::Result> stream_end;
  std::thread stream([&] {
    httplib::Client c = client();
    bool first = true;
    stream_end = c.Get("/events?page=p1", {{"Cookie", cookie_}}, [&](const char*, std::size_t) {
      // The callback runs for each piece of the stream, but a promise may be set only once; a
      // second set_value would throw.
      if (std::exchange(first, false)) stream_open.set_value();
      return true;
    });
  });
  httplib::Client kept = client();
  kept.set_keep_alive(true);
  // One finished request turns this into a kept-alive connection between requests. The refused
  // path is enough for that.
  ASSERT_EQ(kept.Get("/asset/missing", {{"Cookie", cookie_}})->status, 403);
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(server_->port()));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The first bytes have arrived, so stop really meets an open stream and not one still being set
  // up.
  ASSERT_EQ(stream_open.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);

  // stop runs on another thread so that the wait can give up after 10 seconds, well below the 30
  // second keep-alive time.
  auto stopped = std::async(std::launch::async, [this] { server_->stop(); });
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready)
      << "stop waited on a connection without a request";
  stream.join();
  ASSERT_TRUE(stream_end.has_value());
  // Success means the response was ended properly; a stream cut off in the middle would be
  // reported as a read error.
  EXPECT_EQ(stream_end->error(), httplib::Error::Success);
  // A connection the server had not yet taken from its backlog is reset when
  // the listener closes; one it had taken is closed in order. Both are ended.
  char byte = 0;
  const ssize_t received = ::recv(silent, &byte, 1, 0);
  // Saved at once, because later calls may overwrite errno before the message is built.
  const int recv_error = errno;
  EXPECT_TRUE(received == 0 || (received < 0 && recv_error == ECONNRESET))
      << "the silent connection is ended (recv gave " << received << ", " << std::strerror(recv_error) << ")";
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

  // Both ends of a range are included, so 100-199 is 100 bytes.
  auto part = client().Get(url.c_str(), {{"Cookie", cookie_}, {"Range", "bytes=100-199"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 100-199/1000");
  EXPECT_EQ(part->body, content_.substr(100, 100));

  // An end beyond the file is cut to its last byte: 990-5000 gives the 10 bytes 990 to 999.
  auto tail = client().Get(url.c_str(), {{"Cookie", cookie_}, {"Range", "bytes=990-5000"}});
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->status, 206);
  EXPECT_EQ(tail->get_header_value("Content-Range"), "bytes 990-999/1000");
  EXPECT_EQ(tail->body, content_.substr(990));

  // The file's last byte is 999, so a range from 1000 has nothing to give. The 416 answer names
  // the size for the client to try again.
  auto beyond = client().Get(url.c_str(), {{"Cookie", cookie_}, {"Range", "bytes=1000-"}});
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->status, 416);
  EXPECT_EQ(beyond->get_header_value("Content-Range"), "bytes */1000");
}

TEST_F(AppServerTest, AssetsThatAreNotFilesAnswerAtOnce) {
  // A named pipe would hold the request thread until some writer came.
  const fs::path pipe = base_ / "root" / "pipe.mp4";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // The folder carries a video's extension too, so the name alone cannot decide the answer.
  fs::create_directories(base_ / "root" / "folder.mp4");
  for (const fs::path& entry : {pipe, base_ / "root" / "folder.mp4"}) {
    auto answer = client().Get(asset_url(entry).c_str(), {{"Cookie", cookie_}});
    // If the server waited on the pipe, the client would give up after its 20 seconds and this
    // would fail.
    ASSERT_TRUE(answer) << entry;
    EXPECT_EQ(answer->status, 404) << entry;
  }
}

TEST_F(AppServerTest, AssetsOutsideTheScopeAreRefusedUntilGranted) {
  const httplib::Headers cookie{{"Cookie", cookie_}};
  const fs::path home_clip = base_ / "outside" / "home-clip.mov";
  // The link lies within the scope but its target does not, so the check has to follow the link
  // before it decides.
  fs::create_symlink(home_clip, base_ / "root" / "link-out.mov");

  EXPECT_EQ(client().Get(asset_url(home_clip).c_str(), cookie)->status, 403);
  EXPECT_EQ(client().Get(asset_url(base_ / "root" / "link-out.mov").c_str(), cookie)->status, 403);
  EXPECT_EQ(client().Get("/asset/%2Fetc%2Fpasswd", cookie)->status, 403);
  // The dots are not resolved when the URL is built, so the server receives "root/../outside" and
  // must resolve it itself.
  EXPECT_EQ(client().Get(asset_url(base_ / "root" / ".." / "outside" / "home-clip.mov").c_str(),
                         cookie)->status, 403);

  auto page = page_client("p1");
  page.open();
  page.send("/ipc/grant", "g1", nlohmann::json{{"path", home_clip.string()}}.dump());
  EXPECT_EQ(page.answer("g1").value()["resolved"], true);
  // The same URL that gave 403 above; only the grant has changed.
  auto granted = client().Get(asset_url(home_clip).c_str(), cookie);
  ASSERT_TRUE(granted);
  EXPECT_EQ(granted->status, 200);
  EXPECT_EQ(granted->get_header_value("Content-Type"), "video/quicktime");
  EXPECT_EQ(granted->body, content_);

  // A path that does not exist cannot be granted: the call is answered, but as a failure.
  page.send("/ipc/grant", "g2", nlohmann::json{{"path", (base_ / "nothing.mp4").string()}}.dump());
  EXPECT_EQ(page.answer("g2").value()["resolved"], false);
}


TEST_F(AppServerTest, IdleAndSlowConnectionsLeaveThePageServed) {
  // Connections that never finish a request head (a header line at a time,
  // or nothing at all) hold no request thread, and those without the
  // session cookie are capped: far more than the cap leave the page served,
  // the newest of them still open and the oldest closed.
  const std::size_t opened = HttpServer::kMaxUntrustedConnections * 3;
  std::vector<int> slow;
  for (std::size_t i = 0; i < opened; ++i) {
    const int sock = connect_to(server_->port());
    ASSERT_GE(sock, 0);
    // Half of the connections send a head without the blank line that would end it; the others
    // send nothing.
    if (i % 2 == 0) send_text(sock, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    slow.push_back(sock);
  }
  auto page = client().Get("/", {{"Cookie", cookie_}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // Gives the server time to close the surplus connections before they are counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // still_open works here because the server has sent nothing on these connections, so no unread
  // data can be mistaken for a close.
  const auto open_count = std::count_if(slow.begin(), slow.end(), still_open);
  EXPECT_LE(static_cast<std::size_t>(open_count), HttpServer::kMaxUntrustedConnections);
  // The newest survives and the oldest goes, so a page that connects late is not shut out by those
  // already waiting.
  EXPECT_TRUE(still_open(slow.back()));
  EXPECT_FALSE(still_open(slow.front()));
  for (int sock : slow) ::close(sock);
}

TEST_F(AppServerTest, OpenEventStreamsNeverKeepCallsWaiting) {
  // More streams with the cookie than there are request threads: calls are
  // still answered, and the oldest streams are ended (a page resumes its
  // own) rather than piling up.
  const std::string head_end = " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) +
                               "\r\nCookie: " + cookie_ + "\r\n\r\n";
  std::vector<int> streams;
  for (std::size_t i = 0; i < HttpServer::kMaxRequestThreads + 8; ++i) {
    const int sock = connect_to(server_->port());
    ASSERT_GE(sock, 0);
    // Each stream names a page of its own, so none of them takes the place of another as the same
    // page's newer stream.
    send_text(sock, "GET /events?page=p" + std::to_string(i) + head_end);
    streams.push_back(sock);
  }
  // Every stream answered its opening (they are not queued behind others).
  for (int sock : streams) {
    timeval timeout{20, 0};
    ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char buffer[64];
    // Reads only the first bytes of the answer; what follows stays in the socket for the check of
    // the oldest stream.
    ASSERT_GT(::recv(sock, buffer, sizeof buffer, 0), 0);
  }
  auto page = client().Get("/", {{"Cookie", cookie_}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  auto call = page_client("caller");
  call.open();
  call.send("/ipc/echo", "1", R"({"n":1})");
  EXPECT_TRUE(call.answer("1"));
  const std::string ended = read_until_closed(streams.front(), std::chrono::seconds(5));
  // A chunked response ends with a chunk of size 0, so these bytes show that the stream was
  // finished and not cut off.
  EXPECT_NE(ended.find("0\r\n\r\n"), std::string::npos) << "the oldest stream ended in order";
  for (int sock : streams) ::close(sock);
}

TEST_F(AppServerTest, AnAnswerOfAnySizeReachesItsPageOnce) {
  auto page = page_client("p1");
  page.open();
  // A camera photo as Base64 is larger than the whole event log.
  const std::string photo(EventHub::kMaxKeptBytes + (1u << 20), 'Q');
  page.send("/ipc/echo", "big", nlohmann::json{{"data", photo}}.dump());
  const auto answer = page.answer("big");
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["value"]["data"], photo);
  // The event holds only the name of a parcel; answer() has already fetched its content. Asking
  // for the same parcel again must therefore give 404.
  const auto pointer = page.event("ipc-answer");
  ASSERT_TRUE(pointer);
  const std::string fetch = "/answers/" + pointer->payload["parcel"].get<std::string>() + "?page=p1";
  EXPECT_EQ(client().Get(fetch.c_str(), page_headers())->status, 404) << "fetched once only";
  // Without the session nothing is handed out.
  page.send("/ipc/echo", "big2", nlohmann::json{{"data", photo}}.dump());
  // Index 1 is the second ipc-answer event, the one of "big2". Its parcel has not been fetched, so
  // the 403 below comes from the missing cookie alone.
  const auto second = page.event("ipc-answer", 1);
  ASSERT_TRUE(second);
  const std::string other = "/answers/" + second->payload["parcel"].get<std::string>() + "?page=p1";
  EXPECT_EQ(client().Get(other.c_str())->status, 403);
}

TEST_F(AppServerTest, AFirstStreamLearnsWhichCallsAreStillRunning) {
  // Calls made before the page's first stream opens: one answered and then
  // dropped from the log by a flood of events, one still running.
  httplib::Headers call_headers = page_headers();
  // The calls are sent by hand with the page's name, because its stream must not be open yet.
  call_headers.emplace("X-Sorvane-Page", "late");
  auto lost_call = client().Post("/ipc/echo", [&] { auto h = call_headers; h.emplace("X-Sorvane-Call", "lost"); return h; }(),
                                 "{}", "application/json");
  auto running_call = client().Post("/ipc/hold", [&] { auto h = call_headers; h.emplace("X-Sorvane-Call", "running"); return h; }(),
                                    R"({"key":"r"})", "application/json");
  ASSERT_TRUE(lost_call && running_call);
  const auto registered = std::stoull(lost_call->get_header_value(std::string(AppServer::kRegisteredHeader)));
  // As many events as the log keeps, which pushes the answer of "lost" out before the page
  // connects.
  for (std::size_t i = 0; i < EventHub::kMaxKeptEvents; ++i) events_.publish("media-copy-progress", {{"i", i}});

  auto page = page_client("late");
  page.open();
  const auto roster = page.event("stream-calls");
  ASSERT_TRUE(roster);
  EXPECT_EQ(roster->payload["running"], nlohmann::ordered_json::array({"running"}));
  // "lost" was registered before this point and is not listed as running. From the two facts the
  // page can tell that its answer will not come any more.
  EXPECT_GT(roster->payload["through"].get<std::uint64_t>(), registered);
  EXPECT_FALSE(page.answer("lost", std::chrono::milliseconds(100)));
  page.send("/ipc/release", "release", R"({"key":"r","value":"done"})");
  EXPECT_EQ(page.answer("running").value()["value"], "done");
}

TEST_F(AppServerTest, RefusalsComeBeforeAnythingElseIsRead) {
  const std::string own_host = "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
  const std::string cookie = "Cookie: " + cookie_ + "\r\n";
  const std::string clip = asset_url(base_ / "root" / "clip.mp4");
  struct Case {
    const char* what;
    std::string request;
    std::string status_line;
  };
  // Requests that are served ask for "Connection: close", otherwise the read below would go on
  // waiting on a kept-alive connection after the answer.
  const std::vector<Case> cases = {
      {"an unreadable range without a session", "GET " + clip + " HTTP/1.1\r\n" + own_host + "Range: bytes=x-y\r\n\r\n",
       "HTTP/1.1 403"},
      {"an unreadable range with a session gets the whole file",
       "GET " + clip + " HTTP/1.1\r\n" + own_host + cookie + "Range: bytes=x-y\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 200"},
      {"a second Host header after ours",
       "GET / HTTP/1.1\r\n" + own_host + "Host: evil.example\r\n" + cookie + "\r\n", "HTTP/1.1 403"},
      {"a second Host header before ours",
       "GET / HTTP/1.1\r\nHost: evil.example\r\n" + own_host + cookie + "\r\n", "HTTP/1.1 403"},
      {"a page of another site", "GET " + clip + " HTTP/1.1\r\n" + own_host + cookie + "Sec-Fetch-Site: cross-site\r\n\r\n",
       "HTTP/1.1 403"},
      {"a page on another port of this computer",
       "GET " + clip + " HTTP/1.1\r\n" + own_host + cookie + "Sec-Fetch-Site: same-site\r\n\r\n", "HTTP/1.1 403"},
      {"our own page", "GET " + clip + " HTTP/1.1\r\n" + own_host + cookie +
                           "Sec-Fetch-Site: same-origin\r\nConnection: close\r\n\r\n", "HTTP/1.1 200"},
      {"the user opening the address",
       "GET / HTTP/1.1\r\n" + own_host + cookie + "Sec-Fetch-Site: none\r\nConnection: close\r\n\r\n", "HTTP/1.1 200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int sock = connect_to(server_->port());
    ASSERT_GE(sock, 0);
    send_text(sock, c.request);
    const std::string answer = read_until_closed(sock);
    ::close(sock);
    EXPECT_EQ(answer.substr(0, c.status_line.size()), c.status_line) << answer.substr(0, 200);
    // Expected on refusals as well as on served files, so the header cannot depend on the route's
    // handler.
    EXPECT_NE(answer.find("Cross-Origin-Resource-Policy: same-origin"), std::string::npos);
  }
}

// Every route the page uses, from our own page, from another origin and
// with no Origin at all: another origin is refused on each (and takes
// nothing away), a plain read needs none (the page's EventSource and its
// video's range requests send none), a call must name ours.
TEST_F(AppServerTest, EveryRouteRefusesAnotherOrigin) {
  auto page = page_client("origins");
  page.open();
  // One byte more than an event may carry, so each of these answers becomes a parcel with an
  // address of its own.
  const std::string big(EventHub::kMaxCarriedAnswerBytes + 1, 'Q');
  // Counts the large answers: it names the next call and is also the index of its event. Calls of
  // the "ipc" route go out under another page name, so they do not shift this index.
  std::size_t kept = 0;
  // A fresh large answer of the page, kept until fetched; where it is fetched.
  const auto kept_answer = [&] {
    page.send("/ipc/echo", "big" + std::to_string(kept), nlohmann::json{{"data", big}}.dump());
    const auto pointer = page.event("ipc-answer", kept++);
    // An address that cannot match lets the status check report the failure instead of
    // dereferencing nothing.
    if (!pointer) return std::string("/answers/none?page=origins");
    return "/answers/" + pointer->payload["parcel"].get<std::string>() + "?page=origins";
  };
  struct Route {
    const char* name;
    std::string method;
    std::function<std::string()> path;
    const char* status_line;  // when admitted
  };
  // Paths are functions because a fetched parcel is gone and each origin needs a fresh one. The
  // 400 of the platform route still proves admission, since a refused request gets 403. The events
  // route reads as a different page, leaving the stream opened above alone.
  const std::vector<Route> routes = {
      {"page", "GET", [] { return std::string("/"); }, "HTTP/1.1 200"},
      {"events", "GET", [] { return std::string("/events?page=origins-reader"); }, "HTTP/1.1 200"},
      {"answers", "GET", kept_answer, "HTTP/1.1 200"},
      {"asset", "GET", [&] { return asset_url(base_ / "root" / "clip.mp4"); }, "HTTP/1.1 200"},
      {"ipc", "POST", [] { return std::string("/ipc/echo"); }, "HTTP/1.1 202"},
      {"platform", "POST", [] { return std::string("/platform/open_url"); }, "HTTP/1.1 400"},
  };
  const std::vector<std::pair<const char*, std::optional<std::string>>> origins = {
      {"our page", server_->access().origin()},
      {"a web site", "https://evil.example"},
      {"a page on another port", "http://127.0.0.1:" + std::to_string(server_->port() + 1)},
      {"an opaque origin", "null"},
      {"no Origin", std::nullopt},
  };
  int calls = 0;
  for (const Route& route : routes) {
    for (const auto& [origin_name, origin] : origins) {
      SCOPED_TRACE(std::string(route.name) + " from " + origin_name);
      // Called once per request and kept, so that the later fetch asks for the very parcel the
      // refused request named.
      const std::string path = route.path();
      std::string request = route.method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                            std::to_string(server_->port()) + "\r\nCookie: " + cookie_ + "\r\n";
      if (origin) request += "Origin: " + *origin + "\r\n";
      if (route.method == "POST") {
        // Each call gets its own id, and the length of 2 is that of the "{}" body added below.
        request += "X-Sorvane-Page: origins-caller\r\nX-Sorvane-Call: c" + std::to_string(++calls) +
                   "\r\nContent-Type: application/json\r\nContent-Length: 2\r\n";
      }
      request += "Connection: close\r\n\r\n";
      if (route.method == "POST") request += "{}";

      const bool own = origin == server_->access().origin();
      // With an Origin, only ours is admitted. Without one, the method decides: the asset GET
      // passes, while the POST to platform gets 403.
      const bool admitted = origin ? own : route.method == "GET";
      const std::string expected = admitted ? route.status_line : "HTTP/1.1 403";
      const int sock = connect_to(server_->port());
      ASSERT_GE(sock, 0);
      send_text(sock, request);
      // The status line alone: an event stream never ends by itself.
      std::string answer;
      char buffer[256];
      // The status line may arrive in pieces, so reading goes on until its line end is there or
      // the connection ends.
      while (answer.find("\r\n") == std::string::npos) {
        const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
      }
      ::close(sock);
      EXPECT_EQ(answer.substr(0, expected.size()), expected) << answer.substr(0, 200);
      // A refusal must come before the parcel is handed out, for a parcel can be fetched only
      // once. The page therefore still finds its answer whole.
      if (std::string_view(route.name) == "answers" && !admitted) {
        auto fetched = client().Get(path.c_str(), page.headers());
        ASSERT_TRUE(fetched);
        EXPECT_EQ(fetched->status, 200) << "the refused request took the page's answer";
        EXPECT_NE(fetched->body.find(big), std::string::npos);
      }
    }
  }
}

// The same server with short waits, to see them end.
class AppServerTimingTest : public AppServerTest {
 protected:
  HttpTiming timing() const override {
    return {std::chrono::milliseconds(400), std::chrono::milliseconds(300), std::chrono::milliseconds(300),
            std::chrono::milliseconds(300), std::chrono::milliseconds(300)};
  }
};

// Connections that brought the session cookie wait long; others not.
class AppServerTrustTest : public AppServerTest {
 protected:
  // Only the first value differs from the fixture above, 20 s in place of 400 ms, so a connection
  // that is still open later owes it to that wait.
  HttpTiming timing() const override {
    return {std::chrono::milliseconds(20'000), std::chrono::milliseconds(300), std::chrono::milliseconds(300),
            std::chrono::milliseconds(300), std::chrono::milliseconds(300)};
  }
};

TEST_F(AppServerTrustTest, OnlyConnectionsThatBroughtTheCookieAreKeptLong) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n";
  const int trusted = connect_to(server_->port());
  const int idle = connect_to(server_->port());
  const int unreadable = connect_to(server_->port());
  ASSERT_GE(trusted, 0);
  ASSERT_GE(idle, 0);
  ASSERT_GE(unreadable, 0);
  send_text(trusted, "GET / HTTP/1.1\r\n" + host + "Cookie: " + cookie_ + "\r\n\r\n");
  // A request the library itself answers does not make a connection trusted.
  send_text(unreadable, "GET / HTTP/9.9 extra\r\n" + host + "\r\n");
  // Five times the short waits of 300 ms and far below the 20 s, so the two kinds of connection
  // are clearly apart by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  // The page it asked for is still unread in this socket, which still_open would take for a close;
  // hence the draining check.
  EXPECT_TRUE(open_after_draining(trusted));
  EXPECT_FALSE(open_after_draining(idle));
  EXPECT_FALSE(open_after_draining(unreadable));
  for (int sock : {trusted, idle, unreadable}) ::close(sock);
}

TEST_F(AppServerTimingTest, ConnectionsWithoutAWholeRequestInTimeAreClosed) {
  const int idle = connect_to(server_->port());
  const int trickling = connect_to(server_->port());
  ASSERT_GE(idle, 0);
  ASSERT_GE(trickling, 0);
  send_text(trickling, "GET / HTTP/1.1\r\n");
  std::string answered;
  // A line every 100 ms keeps the connection busy, so a limit that restarted with each byte would
  // never be reached in these 2 seconds. The close shows that the whole head has to arrive in
  // time.
  for (int i = 0; i < 20 && still_open(trickling); ++i) {
    send_text(trickling, "X-Slow: " + std::to_string(i) + "\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(read_until_closed(trickling), "") << "closed without an answer";
  EXPECT_EQ(read_until_closed(idle), "");
  ::close(idle);
  ::close(trickling);

  // A kept-alive connection is served again, then closed once idle.
  const int kept = connect_to(server_->port());
  const std::string request =
      "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server_->port()) + "\r\nCookie: " + cookie_ + "\r\n\r\n";
  // Both requests go out without waiting for an answer, so the second has to be served from the
  // same connection after the first.
  send_text(kept, request);
  send_text(kept, request);
  // Returns once the server closes the idle connection, by which time both answers have been
  // collected.
  const std::string both = read_until_closed(kept);
  ::close(kept);
  EXPECT_EQ(both.find("HTTP/1.1 200"), 0u);
  // The search starts behind the first status line, so a match is the second answer.
  EXPECT_NE(both.find("HTTP/1.1 200", 1), std::string::npos);
}

}  // namespace
}  // namespace sorvane::host
