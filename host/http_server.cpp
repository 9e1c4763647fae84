#include "http_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace sorvane::host {

void HttpServer::shut_down() {
  {
    std::lock_guard lock(mutex_);
    shutting_down_ = true;
    // Wakes each waiting connection with an end of stream; its own thread
    // then closes it.
    for (socket_t sock : waiting_) ::shutdown(sock, SHUT_RDWR);
  }
  stop();
}

bool HttpServer::process_and_close_socket(socket_t sock) {
  bool served = false;
  if (await_next_request(sock)) {
    for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
      if (!wait_for_request(sock) || !start_request(sock)) break;
      const bool last = left == 1;
      bool connection_closed = false;
      served = httplib::detail::process_client_socket(
          sock, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_,
          [&](httplib::Stream& stream) {
            return process_request(stream, last || shutting_down_, connection_closed, nullptr);
          });
      if (!served || connection_closed || !await_next_request(sock)) break;
    }
  }
  forget(sock);
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return served;
}

bool HttpServer::wait_for_request(socket_t sock) const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd ready{sock, POLLIN, 0};
    const int count = ::poll(&ready, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
    if (count > 0) return true;
    if (count == 0 || errno != EINTR) return false;
  }
}

bool HttpServer::await_next_request(socket_t sock) {
  std::lock_guard lock(mutex_);
  if (shutting_down_) return false;
  waiting_.insert(sock);
  return true;
}

bool HttpServer::start_request(socket_t sock) {
  std::lock_guard lock(mutex_);
  waiting_.erase(sock);
  return !shutting_down_;
}

void HttpServer::forget(socket_t sock) {
  std::lock_guard lock(mutex_);
  waiting_.erase(sock);
}

}  // namespace sorvane::host
