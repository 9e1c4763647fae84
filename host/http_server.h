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
#include <memory>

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
};

class HttpServer : public httplib::Server {
 public:
  static constexpr std::size_t kMaxHeadBytes = 64 * 1024;
  static constexpr std::size_t kMaxRequestsPerConnection = 1000;

  explicit HttpServer(HttpTiming timing = {});
  ~HttpServer() override;

  // The library listens with a backlog of 5; a browser (or a burst of
  // clients) opening more connections at once would see its handshakes
  // dropped and retried seconds later. Call once bound.
  void widen_listen_backlog();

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
  void answer_one(int sock, std::size_t head_length, std::size_t served);

  const HttpTiming timing_;
  std::atomic<bool> shutting_down_{false};
  shell::ThreadPool request_threads_;
  // Last: its thread hands connections to the request threads.
  std::unique_ptr<ConnectionGate> gate_;
};

}  // namespace sorvane::host
