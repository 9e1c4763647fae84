/*
 * Passes one task at a time to a second thread through a single slot under one mutex. The slot
 * counts as taken from submit until the result is stored, and one condition variable wakes both
 * sides.
 */
#include "video/helper_thread.h"

#include <utility>

namespace sorvane::video {

// thread_ is declared last, so the mutex, the condition and the flags exist before run() first
// touches them.
HelperThread::HelperThread() : thread_([this] { run(); }) {}

HelperThread::~HelperThread() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !pending_; });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void HelperThread::submit(Task task) {
  {
    std::lock_guard lock(mutex_);
    task_ = std::move(task);
    pending_ = true;
  }
  changed_.notify_all();
}

int HelperThread::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !pending_; });
  // Cleared as it is thrown, so a further wait() returns the 0 stored beside it.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  return result_;
}

void HelperThread::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return pending_ || stopping_; });
    if (stopping_) return;
    const Task task = std::move(task_);
    lock.unlock();
    int result = 0;
    std::exception_ptr failure;
    try {
      result = task();
    } catch (...) {
      failure = std::current_exception();
    }
    lock.lock();
    result_ = result;
    failure_ = failure;
    pending_ = false;
    changed_.notify_all();
  }
}

}  // namespace sorvane::video
