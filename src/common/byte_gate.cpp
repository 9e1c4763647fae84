/*
 * Admits threads to a shared byte budget in turn. enter queues a numbered request and sleeps until
 * it is next and fits, then returns a Ticket whose release gives the bytes back through leave and
 * wakes the waiters. One mutex guards the queue, the byte counts and the closed flag.
 */
#include "common/byte_gate.h"

#include <algorithm>
#include <utility>

namespace sorvane::common {

ByteGate::Ticket::Ticket(Ticket&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

ByteGate::Ticket& ByteGate::Ticket::operator=(Ticket&& other) noexcept {
  if (this != &other) {
    release();
    gate_ = std::exchange(other.gate_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

ByteGate::Ticket::~Ticket() { release(); }

// Clearing the gate makes a second release do nothing, so bytes are returned once.
void ByteGate::Ticket::release() {
  if (gate_ != nullptr) gate_->leave(bytes_);
  gate_ = nullptr;
  bytes_ = 0;
}

ByteGate::Ticket ByteGate::enter(std::size_t bytes, Turn turn, const std::function<void()>& while_waiting,
                                 Clock::duration every) {
  std::unique_lock lock(mutex_);
  const std::uint64_t number = next_number_++;
  waiting_.push_back({number, turn});
  const auto may_enter = [&] {
    return closed_ || (next_in_turn() == number && (held_ == 0 || held_ + bytes <= capacity_));
  };
  // With capacity 100 and 80 held, a request for 30 waits until at most 70 are held. The lock is
  // dropped around the callback because releasing a ticket there takes the same mutex.
  while (!changed_.wait_for(lock, every, may_enter)) {
    if (!while_waiting) continue;
    lock.unlock();
    while_waiting();
    lock.lock();
  }
  waiting_.erase(std::find_if(waiting_.begin(), waiting_.end(),
                              [number](const Waiting& waiting) { return waiting.number == number; }));
  // The next in turn may fit too.
  changed_.notify_all();
  if (closed_) return {};
  held_ += bytes;
  peak_ = std::max(peak_, held_);
  return Ticket(this, bytes);
}

// Needs the mutex held and a non-empty queue; enter meets both, as its own entry is still queued.
std::uint64_t ByteGate::next_in_turn() const {
  const auto ahead = std::find_if(waiting_.begin(), waiting_.end(),
                                  [](const Waiting& waiting) { return waiting.turn == Turn::kAheadOfLine; });
  return ahead != waiting_.end() ? ahead->number : waiting_.front().number;
}

void ByteGate::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

std::size_t ByteGate::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

std::size_t ByteGate::peak() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

void ByteGate::leave(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    held_ -= bytes;
  }
  // Wakes all, since a single wake-up could reach a thread whose turn it is not.
  changed_.notify_all();
}

}  // namespace sorvane::common
