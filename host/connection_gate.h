#pragma once
// Holds the app server's connections while they have no whole request to
// answer: before the first request, between kept-alive requests, and while a
// request head trickles in. One thread watches them all (epoll), so idle or
// slow clients — browsers keeping connections, or a local program sending
// one header line every few seconds — never tie up a request thread. A
// connection leaves the gate when its next request head has fully arrived,
// when its time is up (closed), or when its head grows too large (closed).
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sorvane::host {

class ConnectionGate {
 public:
  using Clock = std::chrono::steady_clock;
  struct Limits {
    // How long a connection may wait for its next request to begin.
    std::chrono::milliseconds idle;
    // How long a request head may take once its first byte arrived.
    std::chrono::milliseconds head;
    std::size_t max_head_bytes;
  };
  // Called on the gate's thread with a connection whose request head has
  // fully arrived (still unread), that head's length, and the count of
  // requests it was given with; must only hand it on.
  using Ready = std::function<void(int socket, std::size_t head_length, std::size_t served)>;

  ConnectionGate(Limits limits, Ready ready);
  // Closes every connection it holds.
  ~ConnectionGate();
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // Takes `socket` until its next request head is complete; from now on
  // the gate owns it. After close_all() the socket is closed at once.
  void hold(int socket, std::size_t served);
  // Closes every held connection and each one handed in later.
  void close_all();

 private:
  struct Held {
    Clock::time_point deadline;
    bool head_started = false;
    std::size_t served = 0;
  };

  void run();
  void admit_new();
  // Looks at what arrived; false when the socket left the gate.
  void check(int socket);
  void release(int socket, std::size_t head_length);
  void close_held(int socket);
  int wait_milliseconds() const;

  const Limits limits_;
  const Ready ready_;
  int epoll_ = -1;
  int wake_ = -1;  // eventfd: new connections or closing

  std::mutex mutex_;
  std::vector<std::pair<int, std::size_t>> incoming_;
  bool closing_ = false;

  std::unordered_map<int, Held> held_;  // the gate thread's alone
  std::string peeked_;                  // the gate thread's alone
  std::thread thread_;
};

}  // namespace sorvane::host
