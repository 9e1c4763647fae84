#pragma once
// The service's state behind its one lock, and the waits of scripted delays
// and stalls, which a reset or a stop cuts short.
#include "dev_service/service_state.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

namespace sorvane::devservice {

class StateStore {
 public:
  explicit StateStore(ServiceState initial) : state_(std::move(initial)) {}

  // Runs `fn` on the state under the lock and returns what it returns. Never
  // call back into the store from `fn`.
  template <class Fn>
  auto with(Fn&& fn) {
    std::lock_guard lock(mutex_);
    return fn(state_);
  }

  // Waits for `duration`, or less when release_waits() is called meanwhile;
  // not at all once the service is closing.
  void wait(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    const std::uint64_t generation = release_generation_;
    released_.wait_for(lock, duration, [&] { return closing_ || release_generation_ != generation; });
  }

  // Ends every wait, now and later: the listeners are about to stop.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    released_.notify_all();
  }

  void release_waits() {
    {
      std::lock_guard lock(mutex_);
      ++release_generation_;
    }
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  ServiceState state_;
  std::condition_variable released_;
  std::uint64_t release_generation_ = 0;
  bool closing_ = false;
};

}  // namespace sorvane::devservice
