/*
 * Parks sockets on one epoll thread until a whole request head can be peeked, then passes them to
 * the ready callback with the bytes still unread. Callers only touch `incoming_` and `closing_`
 * under the mutex and write to the eventfd; the gate thread wakes, moves newcomers into `held_`,
 * checks them and closes those past their deadline. A held socket leaves through release() or
 * close_held(), which take it out of both the map and epoll.
 */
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
#include <utility>

namespace sorvane::host {

ConnectionGate::ConnectionGate(Limits limits, Ready ready) : limits_(limits), ready_(std::move(ready)) {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (epoll_ < 0 || wake_ < 0) {
    // Taken before the close calls, which may change errno.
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
  // The thread uses both descriptors until it ends, so they are closed only after the join.
  thread_.join();
  ::close(epoll_);
  ::close(wake_);
}

void ConnectionGate::hold(int socket, Standing standing) {
  {
    std::lock_guard lock(mutex_);
    // Tested under the same lock as the append, so that no socket slips into the queue after the
    // thread has emptied it for the last time on closing.
    if (!closing_) {
      incoming_.emplace_back(socket, standing);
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
    // An interrupted wait leaves `count` at -1, which skips the event loop and goes on to the
    // deadlines.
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
    // Collected first, because close_held() erases from `held_` and would invalidate the loop's
    // iterator.
    std::vector<int> expired;
    for (const auto& [socket, held] : held_) {
      if (held.deadline <= now) expired.push_back(socket);
    }
    for (int socket : expired) close_held(socket);
  }
  std::vector<int> left;
  for (const auto& [socket, held] : held_) left.push_back(socket);
  for (int socket : left) close_held(socket);
  // Sockets handed in but not yet admitted are missing from `held_`, so they are closed from the
  // queue.
  std::lock_guard lock(mutex_);
  for (const auto& [socket, standing] : incoming_) {
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
  }
  incoming_.clear();
}

void ConnectionGate::admit_new() {
  std::vector<std::pair<int, Standing>> admitted;
  {
    std::lock_guard lock(mutex_);
    // The swap frees the lock before any check runs, so the ready callback may call hold() without
    // a deadlock.
    admitted.swap(incoming_);
  }
  for (const auto& [socket, standing] : admitted) {
    const auto wait = standing.trusted ? limits_.idle : std::min(limits_.idle, limits_.untrusted_wait);
    held_[socket] = Held{Clock::now() + wait, false, standing, ++arrivals_};
    if (!standing.trusted) ++untrusted_;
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
  // Runs after the whole batch, so newcomers whose head had already arrived are gone and do not
  // count towards the cap.
  keep_untrusted_within_cap();
}

void ConnectionGate::keep_untrusted_within_cap() {
  if (untrusted_ <= limits_.max_untrusted) {
    // Arms the warning again once a batch ends within the cap.
    over_cap_told_ = false;
    return;
  }
  std::vector<std::pair<std::uint64_t, int>> untrusted;
  for (const auto& [socket, held] : held_) {
    if (!held.standing.trusted) untrusted.emplace_back(held.arrival, socket);
  }
  const std::size_t excess = untrusted_ - limits_.max_untrusted;
  // Only the oldest need sorting: with a cap of 3 and arrivals 4, 7, 9, 12 and 15, `excess` is 2
  // and 4 and 7 come first.
  std::partial_sort(untrusted.begin(), untrusted.begin() + static_cast<std::ptrdiff_t>(excess), untrusted.end());
  for (std::size_t i = 0; i < excess; ++i) close_held(untrusted[i].second);
  // Once per flood, not once per connection.
  if (std::exchange(over_cap_told_, true)) return;
  log::logger(log::kShell)->warn("Closing the oldest connections to the app server that never brought the session "
                                 "cookie: more than {} are open",
                                 limits_.max_untrusted);
}

void ConnectionGate::check(int socket) {
  const auto found = held_.find(socket);
  // admit_new() may have closed this socket for the cap while its event was still waiting in the
  // same batch.
  if (found == held_.end()) return;
  peeked_.resize(limits_.max_head_bytes);
  // Peeking leaves the bytes in the socket, so each look scans again from the start of the head
  // and the next owner can read the request in full.
  const ssize_t got = ::recv(socket, peeked_.data(), peeked_.size(), MSG_PEEK | MSG_DONTWAIT);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  if (got <= 0) return close_held(socket);  // the client left, or the connection broke
  const HeadScan scan =
      scan_request_head(std::string_view(peeked_.data(), static_cast<std::size_t>(got)), limits_.max_head_bytes);
  switch (scan.state) {
    case HeadScan::State::kComplete:
      return release(socket, std::string_view(peeked_.data(), scan.length));
    case HeadScan::State::kTooLarge:
      log::logger(log::kShell)->warn("Closed a connection to the app server whose request head is too large");
      return close_held(socket);
    case HeadScan::State::kIncomplete:
      if (!found->second.head_started) {
        found->second.head_started = true;
        const auto head_time =
            found->second.standing.trusted ? limits_.head : std::min(limits_.head, limits_.untrusted_wait);
        // Set once, at the first bytes, and only ever nearer, so sending byte by byte gains no
        // time. With an idle deadline at 60 s and 15 s for the head, a start at 10 s gives 25 s
        // and a start at 55 s keeps 60 s.
        found->second.deadline = std::min(found->second.deadline, Clock::now() + head_time);
      }
      return;
  }
}

void ConnectionGate::release(int socket, std::string_view head) {
  // Copied because forget() erases the entry. The socket also leaves epoll before the callback,
  // which may pass it to another thread at once; `head` views `peeked_`, which the next check()
  // overwrites.
  const Standing standing = held_.at(socket).standing;
  forget(socket);
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, socket, nullptr);
  ready_(socket, head, standing);
}

void ConnectionGate::forget(int socket) {
  const auto found = held_.find(socket);
  if (found == held_.end()) return;
  // Counted down together with the erase, so `untrusted_` matches the untrusted entries in
  // `held_`.
  if (!found->second.standing.trusted) --untrusted_;
  held_.erase(found);
}

void ConnectionGate::close_held(int socket) {
  forget(socket);
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, socket, nullptr);
  ::shutdown(socket, SHUT_RDWR);
  ::close(socket);
}

int ConnectionGate::wait_milliseconds() const {
  // With nothing held there is no deadline, so only the eventfd needs to end the wait.
  if (held_.empty()) return -1;
  auto nearest = Clock::time_point::max();
  for (const auto& [socket, held] : held_) nearest = std::min(nearest, held.deadline);
  // Rounded up, since rounding down would wake the loop just before the deadline and spin with a
  // wait of 0. A far deadline is cut to one minute, after which the loop simply looks again.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(nearest - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

}  // namespace sorvane::host
