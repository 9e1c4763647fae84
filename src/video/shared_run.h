#pragma once
// Work that callers share while it runs: a caller that arrives during a run
// waits for that run and gets its answer instead of starting another.
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <mutex>

namespace sorvane::video {

template <typename T>
class SharedRun {
 public:
  // `work`'s answer (or exception), or that of the run already going.
  T run(const std::function<T()>& work) {
    std::unique_lock lock(mutex_);
    if (running_.valid()) {
      std::shared_future<T> joined = running_;
      ++joined_count_;
      lock.unlock();
      return joined.get();
    }
    std::promise<T> promise;
    std::shared_future<T> mine = promise.get_future().share();
    running_ = mine;
    lock.unlock();
    try {
      promise.set_value(work());
    } catch (...) {
      promise.set_exception(std::current_exception());
    }
    lock.lock();
    running_ = {};
    lock.unlock();
    return mine.get();
  }

  // How many calls so far waited for another's run.
  std::size_t joined_count() const {
    std::lock_guard lock(mutex_);
    return joined_count_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_future<T> running_;
  std::size_t joined_count_ = 0;
};

}  // namespace sorvane::video
