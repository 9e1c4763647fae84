/*
 * Serves a request to the HTTP library from two sources: first the head held in memory, then the
 * socket. Each socket read or write first polls for readiness, so a silent peer makes it fail
 * instead of blocking. Writes pass through unchanged, while a copy of the answer's head is
 * collected until its blank line to learn whether the answer ends the connection.
 */
#include "request_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sorvane::host {
namespace {

bool wait_for(int socket, short what, std::chrono::milliseconds timeout) {
  pollfd ready{socket, what, 0};
  for (;;) {
    const int count = ::poll(&ready, 1, static_cast<int>(timeout.count()));
    // poll also counts an error or a hang-up as ready, so true means the next call has something
    // to return, not that it will succeed.
    if (count >= 0) return count > 0;
    if (errno != EINTR) return false;
  }
}

void address_of(int socket, bool peer, std::string& ip, int& port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int got = peer ? ::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length)
                       : ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  // Only IPv4 is reported; otherwise `ip` and `port` keep what the caller put in them.
  if (got != 0 || address.ss_family != AF_INET) return;
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
  ip = text;
  port = ntohs(v4.sin_port);
}

// Bounds the copy kept in memory when an answer never shows the end of a head.
constexpr std::size_t kMaxAnswerHead = 64 * 1024;

}  // namespace

RequestStream::RequestStream(int socket, std::string head, std::chrono::milliseconds read_timeout,
                             std::chrono::milliseconds write_timeout)
    : socket_(socket), head_(std::move(head)), read_timeout_(read_timeout), write_timeout_(write_timeout) {}

bool RequestStream::is_readable() const {
  return head_read_ < head_.size() || wait_for(socket_, POLLIN, read_timeout_);
}

bool RequestStream::is_writable() const { return wait_for(socket_, POLLOUT, write_timeout_); }

ssize_t RequestStream::read(char* ptr, size_t size) {
  // Returns head bytes alone even if `size` has room for more, so a read does not wait on the
  // socket while part of the head is left.
  if (head_read_ < head_.size()) {
    const std::size_t taken = std::min(size, head_.size() - head_read_);
    std::memcpy(ptr, head_.data() + head_read_, taken);
    head_read_ += taken;
    return static_cast<ssize_t>(taken);
  }
  if (!wait_for(socket_, POLLIN, read_timeout_)) return -1;
  for (;;) {
    const ssize_t got = ::recv(socket_, ptr, size, 0);
    // 0 means the peer closed its side, -1 an error.
    if (got >= 0 || errno != EINTR) return got;
  }
}

ssize_t RequestStream::write(const char* ptr, size_t size) {
  if (!answer_head_done_) {
    // The inner min keeps the subtraction from wrapping below zero. With 65000 bytes collected, at
    // most 536 more are copied.
    answer_head_.append(ptr, std::min(size, kMaxAnswerHead - std::min(kMaxAnswerHead, answer_head_.size())));
    const auto end = answer_head_.find("\r\n\r\n");
    if (end != std::string::npos || answer_head_.size() >= kMaxAnswerHead) {
      answer_head_done_ = true;
      // Cutting at end + 2 keeps the CRLF of the last header line, so the search also finds
      // "Connection: close" in last place. The spelling must match exactly.
      answer_closes_ = end != std::string::npos &&
                       answer_head_.substr(0, end + 2).find("\r\nConnection: close\r\n") != std::string::npos;
      answer_head_.clear();
    }
  }
  if (!is_writable()) return -1;
  for (;;) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would by
    // default end the process.
    const ssize_t sent = ::send(socket_, ptr, size, MSG_NOSIGNAL);
    if (sent >= 0 || errno != EINTR) return sent;
  }
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const { address_of(socket_, true, ip, port); }

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const { address_of(socket_, false, ip, port); }

}  // namespace sorvane::host
