/*
 * Drives the client against a real HTTP server on the loopback interface and judges reuse by the
 * number of new connections libcurl reports for a transfer. The helper `get` performs one request
 * and lets it go out of scope, which leaves its connection idle for the next one. The pool limit
 * is tested the other way round, by holding several requests at once and then releasing them
 * together.
 */
#include "shell/http_client.h"

#include <httplib.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace sorvane::shell {
namespace {

// Returning the full size tells libcurl that the data was taken; a smaller number would abort the
// transfer. Without a callback libcurl would write the body to standard output.
size_t ignore_body(char*, size_t size, size_t count, void*) { return size * count; }

// A loopback server that keeps connections alive and counts new ones.
class LoopbackServer {
 public:
  LoopbackServer() {
    // High enough that the server does not close a connection between the requests of one test,
    // which would look like missing reuse.
    server_.set_keep_alive_max_count(1000);
    server_.Get("/ok", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("ok", "text/plain");
    });
    server_.Get("/slow", [](const httplib::Request&, httplib::Response& response) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      response.set_content("late", "text/plain");
    });
    // Binding to any free port avoids clashes with other programs. It happens before the thread
    // starts, so the port is known when the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    // Stopping makes the listening call return; without it the join would wait forever.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

struct Outcome {
  CURLcode code;
  long new_connections;
};

Outcome get(const HttpClient& client, const std::string& url) {
  auto request = client.request(url);
  curl_easy_setopt(request.handle(), CURLOPT_WRITEFUNCTION, ignore_body);
  const CURLcode code = curl_easy_perform(request.handle());
  // Stays at -1 if libcurl cannot tell the count, which matches neither expected value, 0 or 1.
  long connects = -1;
  curl_easy_getinfo(request.handle(), CURLINFO_NUM_CONNECTS, &connects);
  return {code, connects};
}

TEST(HttpClient, ReusesIdleConnectionsAcrossRequestsAndCopies) {
  LoopbackServer server;
  HttpClient client;
  EXPECT_EQ(get(client, server.url("/ok")).new_connections, 1);
  EXPECT_EQ(get(client, server.url("/ok")).new_connections, 0);
  const HttpClient copy = client;  // copies share the pool
  const Outcome again = get(copy, server.url("/ok"));
  EXPECT_EQ(again.code, CURLE_OK);
  EXPECT_EQ(again.new_connections, 0);
}

TEST(HttpClient, KeepsAtMostFiveIdleConnectionsPerHost) {
  LoopbackServer server;
  HttpClient client;
  constexpr int kParallel = 8;
  std::vector<HttpClient::Request> held;
  for (int i = 0; i < kParallel; ++i) {
    // Each thread gets a request of its own, because a libcurl easy handle must not be used by two
    // threads at the same time.
    held.push_back(client.request(server.url("/ok")));
    curl_easy_setopt(held.back().handle(), CURLOPT_WRITEFUNCTION, ignore_body);
  }
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (auto& request : held) {
    threads.emplace_back([&] { failures += curl_easy_perform(request.handle()) != CURLE_OK; });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, 0);
  // Releases all eight requests at once, after their threads have ended. Five connections stay
  // idle for this host and the other three are dropped.
  held.clear();
  EXPECT_EQ(client.idle_for(server.url("/ok")), 5u);
  EXPECT_EQ(client.idle_for("http://other.invalid/"), 0u);
}

TEST(HttpClient, WholeRequestTimeOutApplies) {
  LoopbackServer server;
  // The slow page takes 2 s to answer, so a limit of 300 ms runs out while the connection itself
  // is established.
  HttpClient client(HttpClientSettings{.request_timeout = std::chrono::milliseconds(300)});
  EXPECT_EQ(get(client, server.url("/slow")).code, CURLE_OPERATION_TIMEDOUT);
}

TEST(HttpClient, DefaultSettings) {
  const HttpClientSettings settings;
  EXPECT_EQ(settings.connect_timeout, std::chrono::seconds(10));
  EXPECT_EQ(settings.request_timeout, std::chrono::seconds(45));
  EXPECT_EQ(settings.tcp_keepalive, std::chrono::seconds(30));
  EXPECT_EQ(settings.max_idle_per_host, 5u);
}

}  // namespace
}  // namespace sorvane::shell
