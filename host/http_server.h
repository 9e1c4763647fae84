#pragma once
// cpp-httplib's server with our own handling of connections. The library
// gives every connection a thread for its whole life, so idle browser
// connections and slow clients would hold them all; here a connection holds
// a thread only while one whole request is answered. Between requests it
// waits in the connection gate, which also bounds how long a request head
// may take. Stopping does not wait on the browser: connections between
// requests close at once, and one being answered finishes its answer, then
// closes.
#include "connection_gate.h"
#include "shell/thread_pool.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

namespace sorvane::host {

// How long the server waits on a client.
struct HttpTiming {
  // Waiting for the next request on a connection (kept alive or new).
  std::chrono::milliseconds idle{30'000};
  // A request head, from its first byte to its blank line.
  std::chrono::milliseconds head{10'000};
  // Each wait for more of a request body, and for the client to take more
  // of an answer.
  std::chrono::milliseconds read{10'000};
  std::chrono::milliseconds write{5'000};
  // Waiting for a request, and for its head, on a connection that has not
  // yet brought the session cookie.
  std::chrono::milliseconds untrusted_wait{5'000};
};

class HttpServer : public httplib::Server {
 public:
  static constexpr std::size_t kMaxHeadBytes = 64 * 1024;
  static constexpr std::size_t kMaxRequestsPerConnection = 1000;
  // Connections held at once that never brought the session cookie.
  static constexpr std::size_t kMaxUntrustedConnections = 64;
  // Requests answered at once, and long-lived streams held at once; the
  // streams have threads of their own, so open streams never keep a call
  // waiting.
  static constexpr std::size_t kMaxRequestThreads = 64;
  static constexpr std::size_t kMaxStreamThreads = 48;

  explicit HttpServer(HttpTiming timing = {});
  ~HttpServer() override;

  // The library listens with a backlog of 5; a browser (or a burst of
  // clients) opening more connections at once would see its handshakes
  // dropped and retried seconds later. Call once bound.
  void widen_listen_backlog();

  // Says whether a request head carries the session cookie; a connection
  // that brought one is trusted from then on. Call before serving.
  void set_session_check(std::function<bool(std::string_view head)> carries_session) {
    carries_session_ = std::move(carries_session);
  }
  // Says whether a request is for a long-lived stream, answered on a
  // thread of the streams' own. Call before serving.
  void set_stream_check(std::function<bool(std::string_view head)> is_stream) { is_stream_ = std::move(is_stream); }

  // Stops accepting, closes every connection that waits for its next
  // request, and has each busy one close after its current answer. Later
  // requests on open connections are not served. Waits for the answers
  // under way.
  void shut_down();

 private:
  // Runs on the accepting thread: hands the new connection to the gate.
  bool process_and_close_socket(socket_t sock) override;
  // Answers the one request whose head (`head_length` bytes) has arrived
  // on `sock`, on a request thread, then returns the connection to the gate
  // or closes it.
  void answer_one(int sock, std::size_t head_length, ConnectionGate::Standing standing);

  const HttpTiming timing_;
  std::atomic<bool> shutting_down_{false};
  std::function<bool(std::string_view)> carries_session_;
  std::function<bool(std::string_view)> is_stream_;
  shell::ThreadPool request_threads_;
  shell::ThreadPool stream_threads_;
  // Last: its thread hands connections to the request threads.
  std::unique_ptr<ConnectionGate> gate_;
};

}  // namespace sorvane::host
