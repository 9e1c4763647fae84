#include "http_server.h"

#include "request_head.h"
#include "request_stream.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace sorvane::host {
namespace {

// The library's accepting loop hands each connection to its task queue;
// ours runs the hand-over to the gate right there, which never waits.
class HandOverAtOnce final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override { fn(); }
  void shutdown() override {}
};

void close_socket(int sock) {
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

}  // namespace

HttpServer::HttpServer(HttpTiming timing)
    : timing_(timing),
      request_threads_({"app-server", kMaxRequestThreads, std::chrono::seconds(10)}),
      stream_threads_({"app-streams", kMaxStreamThreads, std::chrono::seconds(10)}),
      gate_(std::make_unique<ConnectionGate>(
          ConnectionGate::Limits{timing.idle, timing.head, kMaxHeadBytes, timing.untrusted_wait,
                                 kMaxUntrustedConnections},
          [this](int sock, std::string_view head, ConnectionGate::Standing standing) {
            // Only a request that may stream is sent to the streams' threads;
            // one without the cookie is refused at once wherever it runs.
            const bool stream = is_stream_ && is_stream_(head);
            (stream ? stream_threads_ : request_threads_)
                .submit({[this, sock, length = head.size(), standing] { answer_one(sock, length, standing); },
                         [sock] { close_socket(sock); }});
          })) {
  new_task_queue = [] { return new HandOverAtOnce(); };
}

HttpServer::~HttpServer() { shut_down(); }

void HttpServer::widen_listen_backlog() {
  // Listening again on a listening socket only changes its backlog.
  ::listen(svr_sock_, SOMAXCONN);
}

void HttpServer::shut_down() {
  shutting_down_ = true;
  gate_->close_all();
  stop();
  request_threads_.shutdown();
  stream_threads_.shutdown();
}

bool HttpServer::process_and_close_socket(socket_t sock) {
  if (shutting_down_) {
    close_socket(sock);
    return false;
  }
  // Answers are small and many; waiting for the peer's delayed
  // acknowledgement before sending the next segment would add ~40 ms to
  // each on a kept-alive connection.
  const int on = 1;
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  gate_->hold(sock, {});
  return true;
}

void HttpServer::answer_one(int sock, std::size_t head_length, ConnectionGate::Standing standing) {
  // The gate saw the whole head arrive; take exactly it off the socket.
  std::string head(head_length, '\0');
  if (shutting_down_ || ::recv(sock, head.data(), head_length, MSG_WAITALL) != static_cast<ssize_t>(head_length)) {
    return close_socket(sock);
  }

  const bool last = standing.served + 1 >= kMaxRequestsPerConnection;
  const bool trusted = standing.trusted || (carries_session_ && carries_session_(head));
  bool connection_closed = false;
  RequestStream stream(sock, prepare_request_head(head), timing_.read, timing_.write);
  const bool answered = process_request(stream, last || shutting_down_, connection_closed, nullptr);
  if (!answered || connection_closed || stream.answer_closes_connection() || last || shutting_down_) {
    return close_socket(sock);
  }
  gate_->hold(sock, {standing.served + 1, trusted});
}

}  // namespace sorvane::host
