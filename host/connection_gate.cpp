#include "connection_gate.h"

#include "common/log.h"
#include "request_head.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace sorvane::host {

ConnectionGate::ConnectionGate(Limits limits, Ready ready) : limits_(limits), ready_(std::move(ready)) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (epoll_ < 0 || wake_ < 0) {
    const std::string cause = std::strerror(errno);
    if (epoll_ >= 0) ::close(epoll_);
    if (wake_ >= 0) ::close(wake_);
    throw std::runtime_error("Failed to start the app server's connection watch: " + cause);
  }
  epoll_event wake_event{};
  wake_event.events = EPOLLIN;
  wake_event.data.fd = wake_;
  ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &wake_event);
  thread_ = std::thread([this] { run(); });
}

ConnectionGate::~ConnectionGate() {
  close_all();
  thread_.join();
  ::close(epoll_);
  ::close(wake_);
}

void ConnectionGate::hold(int socket, std::size_t served) {
  {
    std::lock_guard lock(mutex_);
    if (!closing_) {
      incoming_.emplace_back(socket, served);
      const std::uint64_t one = 1;
      [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
      return;
    }
  }
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}

void ConnectionGate::close_all() {
  std::lock_guard lock(mutex_);
  closing_ = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
}

void ConnectionGate::run() {
  std::vector<epoll_event> events(64);
  for (;;) {
    const int count = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), wait_milliseconds());
    if (count < 0 && errno != EINTR) {
      log::logger(log::kShell)->error("The app server's connection watch failed: {}", std::strerror(errno));
      break;
    }
    for (int i = 0; i < count; ++i) {
      if (events[i].data.fd == wake_) {
        std::uint64_t drained = 0;
        [[maybe_unused]] auto read = ::read(wake_, &drained, sizeof drained);
        admit_new();
      } else {
        check(events[i].data.fd);
      }
    }
    {
      std::lock_guard lock(mutex_);
      if (closing_) break;
    }
    const auto now = Clock::now();
    std::vector<int> expired;
    for (const auto& [socket, held] : held_) {
      if (held.deadline <= now) expired.push_back(socket);
    }
    for (int socket : expired) close_held(socket);
  }
  std::vector<int> left;
  for (const auto& [socket, held] : held_) left.push_back(socket);
  for (int socket : left) close_held(socket);
  std::lock_guard lock(mutex_);
  for (const auto& [socket, served] : incoming_) {
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
  }
  incoming_.clear();
}

void ConnectionGate::admit_new() {
  std::vector<std::pair<int, std::size_t>> admitted;
  {
    std::lock_guard lock(mutex_);
    admitted.swap(incoming_);
  }
  for (const auto& [socket, served] : admitted) {
    held_[socket] = Held{Clock::now() + limits_.idle, false, served};
    // Edge-triggered: each arrival wakes us once; what already arrived is
    // looked at right away.
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    event.data.fd = socket;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event) != 0) {
      close_held(socket);
      continue;
    }
    check(socket);
  }
}

void ConnectionGate::check(int socket) {
  const auto found = held_.find(socket);
  if (found == held_.end()) return;
  peeked_.resize(limits_.max_head_bytes);
  const ssize_t got = ::recv(socket, peeked_.data(), peeked_.size(), MSG_PEEK | MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (got <= 0) return close_held(socket);  // the client left, or the connection broke
  const HeadScan scan =
      scan_request_head(std::string_view(peeked_.data(), static_cast<std::size_t>(got)), limits_.max_head_bytes);
  switch (scan.state) {
    case HeadScan::State::kComplete:
      return release(socket, scan.length);
    case HeadScan::State::kTooLarge:
      log::logger(log::kShell)->warn("Closed a connection to the app server whose request head is too large");
      return close_held(socket);
    case HeadScan::State::kIncomplete:
      if (!found->second.head_started) {
        found->second.head_started = true;
        found->second.deadline = std::min(found->second.deadline, Clock::now() + limits_.head);
      }
      return;
  }
}

void ConnectionGate::release(int socket, std::size_t head_length) {
  const std::size_t served = held_.at(socket).served;
  held_.erase(socket);
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, socket, nullptr);
  ready_(socket, head_length, served);
}

void ConnectionGate::close_held(int socket) {
  held_.erase(socket);
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, socket, nullptr);
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}

int ConnectionGate::wait_milliseconds() const {
  if (held_.empty()) return -1;
  auto nearest = Clock::time_point::max();
  for (const auto& [socket, held] : held_) nearest = std::min(nearest, held.deadline);
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

}  // namespace sorvane::host
