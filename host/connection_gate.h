#pragma once
// Holds the app server's connections while they have no whole request to
// answer: before the first request, between kept-alive requests, and while a
// request head trickles in. One thread watches them all (epoll), so idle or
// slow clients — browsers keeping connections, or a local program sending
// one header line every few seconds — never tie up a request thread. A
// connection leaves the gate when its next request head has fully arrived,
// when its time is up (closed), or when its head grows too large (closed).
//
// Connections that have not yet brought a request with the session cookie
// (any local program can open them) get a short deadline and are capped in
// number: beyond the cap the oldest of them is closed. So they can neither
// use up the process's file descriptors nor keep the page's own requests
// waiting.
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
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
    // For a connection that never carried the session cookie: how long it
    // may wait for a request and take to send its head, and how many such
    // connections are held at once.
    std::chrono::milliseconds untrusted_wait;
    std::size_t max_untrusted;
  };
  // What the gate knows of a connection it was given.
  struct Standing {
    std::size_t served = 0;  // requests answered on it
    bool trusted = false;    // one of them carried the session cookie
  };
  // Called on the gate's thread with a connection whose request head has
  // fully arrived (still unread, `head` is a copy of it) and its standing;
  // must only hand it on.
  using Ready = std::function<void(int socket, std::string_view head, Standing standing)>;

  ConnectionGate(Limits limits, Ready ready);
  // Closes every connection it holds.
  ~ConnectionGate();
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;

  // Takes `socket` until its next request head is complete; from now on
  // the gate owns it. After close_all() the socket is closed at once.
  void hold(int socket, Standing standing);
  // Closes every held connection and each one handed in later.
  void close_all();

 private:
  struct Held {
    Clock::time_point deadline;
    bool head_started = false;
    Standing standing;
    std::uint64_t arrival = 0;  // orders the untrusted ones, oldest first
  };

  void run();
  void admit_new();
  // Looks at what arrived; false when the socket left the gate.
  void check(int socket);
  void release(int socket, std::string_view head);
  void forget(int socket);
  void close_held(int socket);
  // Closes the oldest untrusted connections beyond the cap.
  void keep_untrusted_within_cap();
  int wait_milliseconds() const;

  const Limits limits_;
  const Ready ready_;
  int epoll_ = -1;
  int wake_ = -1;  // eventfd: new connections or closing

  std::mutex mutex_;
  std::vector<std::pair<int, Standing>> incoming_;
  bool closing_ = false;

  std::unordered_map<int, Held> held_;  // the gate thread's alone
  std::size_t untrusted_ = 0;           // of held_; the gate thread's alone
  std::uint64_t arrivals_ = 0;          // the gate thread's alone
  bool over_cap_told_ = false;          // the gate thread's alone
  std::string peeked_;                  // the gate thread's alone
  std::thread thread_;
};

}  // namespace sorvane::host
