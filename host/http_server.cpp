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

// Every request thread is busy with one answer only; event streams and
// large files hold theirs longest.
constexpr std::size_t kMaxRequestThreads = 64;

void close_socket(int sock) {
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

}  // namespace

HttpServer::HttpServer(HttpTiming timing)
    : timing_(timing),
      request_threads_({"app-server", kMaxRequestThreads, std::chrono::seconds(10)}),
      gate_(std::make_unique<ConnectionGate>(
          ConnectionGate::Limits{timing.idle, timing.head, kMaxHeadBytes}, [this](int sock, std::size_t head_length, std::size_t served) {
            request_threads_.submit({[this, sock, head_length, served] { answer_one(sock, head_length, served); },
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
  gate_->hold(sock, 0);
  return true;
}

void HttpServer::answer_one(int sock, std::size_t head_length, std::size_t served) {
  // The gate saw the whole head arrive; take exactly it off the socket.
  std::string head(head_length, '\0');
  if (shutting_down_ || ::recv(sock, head.data(), head_length, MSG_WAITALL) != static_cast<ssize_t>(head_length)) {
    return close_socket(sock);
  }

  const bool last = served + 1 >= kMaxRequestsPerConnection;
  bool connection_closed = false;
  RequestStream stream(sock, prepare_request_head(head), timing_.read, timing_.write);
  const bool answered = process_request(stream, last || shutting_down_, connection_closed, nullptr);
  if (!answered || connection_closed || stream.answer_closes_connection() || last || shutting_down_) {
    return close_socket(sock);
  }
  gate_->hold(sock, served + 1);
}

}  // namespace sorvane::host
