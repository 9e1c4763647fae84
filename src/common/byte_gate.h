#pragma once
// Bytes that several threads hold at once, bounded. A thread asks for the
// bytes it is about to hold and waits until they fit beside what the others
// hold. Requests are served in the order they came, so a large one is never
// overtaken for ever by smaller ones, except that requests ahead of the line
// go before every request in it (what is already made goes before what is
// yet to be begun). One larger than the whole bound goes when nothing else
// is held. Any thread.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace sorvane::common {

class ByteGate {
 public:
  using Clock = std::chrono::steady_clock;

  // Holds its bytes until it goes; an empty one holds nothing.
  class Ticket {
   public:
    Ticket() = default;
    Ticket(Ticket&& other) noexcept;
    Ticket& operator=(Ticket&& other) noexcept;
    ~Ticket();
    Ticket(const Ticket&) = delete;
    Ticket& operator=(const Ticket&) = delete;

    std::size_t bytes() const { return bytes_; }

   private:
    friend class ByteGate;
    Ticket(ByteGate* gate, std::size_t bytes) : gate_(gate), bytes_(bytes) {}
    void release();

    ByteGate* gate_ = nullptr;
    std::size_t bytes_ = 0;
  };

  enum class Turn {
    kInLine,       // after every request that came before it
    kAheadOfLine,  // before every request in line; in order among these
  };

  explicit ByteGate(std::size_t capacity) : capacity_(capacity) {}
  // Tickets must not outlive the gate.
  ~ByteGate() = default;
  ByteGate(const ByteGate&) = delete;
  ByteGate& operator=(const ByteGate&) = delete;

  // Waits until `bytes` fit, keeping its place in line, and calls
  // `while_waiting` (outside the gate) every `every` meanwhile: it may free
  // what others hold. An empty ticket once the gate is closed.
  Ticket enter(std::size_t bytes, Turn turn = Turn::kInLine, const std::function<void()>& while_waiting = {},
               Clock::duration every = std::chrono::seconds(1));
  // Ends every wait, now and later, with nothing (the process is ending).
  void close();

  std::size_t capacity() const { return capacity_; }
  std::size_t held() const;
  // The most bytes held at once since the gate was made.
  std::size_t peak() const;

 private:
  void leave(std::size_t bytes);

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t held_ = 0;
  std::size_t peak_ = 0;
  bool closed_ = false;
  std::uint64_t next_number_ = 0;
  struct Waiting {
    std::uint64_t number;
    Turn turn;
  };
  // The request whose turn it is: the first ahead of the line, else the
  // first in it.
  std::uint64_t next_in_turn() const;

  std::deque<Waiting> waiting_;  // in the order the requests came
};

}  // namespace sorvane::common
