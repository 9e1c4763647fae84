/*
 * Runs queued jobs on threads that are started on demand and share one mutex, which guards the
 * queue, the idle count, the thread map and the stop flag. A submitted job either enters the queue
 * and wakes a thread or, once the pool is stopping, is abandoned on the caller's thread. A thread
 * that idles too long moves its own handle to the retired list, and the next submit or shutdown
 * joins it, since a thread cannot join itself.
 */
#include "shell/thread_pool.h"

#include "common/log.h"

#include <pthread.h>

#include <exception>

namespace sorvane::shell {
namespace {

// A job that throws must not take its thread down with it; the dispatcher
// answers its own requests before this point, so this only logs.
void run_guarded(const std::function<void()>& step, std::string_view pool, const char* what) {
  if (!step) return;
  try {
    step();
  } catch (const std::exception& error) {
    log::logger(log::kShell)->error("A job of the {} pool failed while it {}: {}", pool, what,
                                    error.what());
  } catch (...) {
    log::logger(log::kShell)->error("A job of the {} pool failed while it {}: unknown error",
                                    pool, what);
  }
}

}  // namespace

ThreadPool::ThreadPool(Limits limits) : limits_(std::move(limits)) {}

ThreadPool::~ThreadPool() { shutdown(); }

void ThreadPool::submit(PoolJob job) {
  join_retired();
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back(std::move(job));
      // Idle threads are compared with the whole queue, because a notified thread still counts as
      // idle until it wakes: with one idle thread, a second quick job makes 2 > 1 and starts
      // another.
      if (queue_.size() > idle_ && threads_.size() < limits_.max_threads) start_thread_locked();
      wake_.notify_one();
      return;
    }
  }
  run_guarded(job.abandon, limits_.name, "was abandoned");
}

void ThreadPool::start_thread_locked() {
  // The caller holds the mutex, so the new thread blocks in work() until its handle is in the map,
  // where it later looks itself up.
  std::thread thread([this] { work(); });
  const auto id = thread.get_id();
  pthread_setname_np(thread.native_handle(), limits_.name.substr(0, 15).c_str());
  threads_.emplace(id, std::move(thread));
}

void ThreadPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    const auto has_work = [this] { return stopping_ || !queue_.empty(); };
    bool woke = true;
    if (limits_.keep_alive.count() == 0) {
      wake_.wait(lock, has_work);
    } else {
      woke = wake_.wait_for(lock, limits_.keep_alive, has_work);
    }
    --idle_;
    // Checked before the stop flag and the timeout, so a job that arrives just as the wait expires
    // still runs.
    if (!queue_.empty()) {
      PoolJob job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      run_guarded(job.run, limits_.name, "ran");
      lock.lock();
      continue;
    }
    // Must precede the idle exit: shutdown has emptied the map, so the lookup below would find
    // nothing.
    if (stopping_) return;  // shutdown joins this thread
    if (!woke) {
      // Idle too long: hand the thread over to be joined and end.
      auto self = threads_.find(std::this_thread::get_id());
      retired_.push_back(std::move(self->second));
      threads_.erase(self);
      return;
    }
  }
}

void ThreadPool::join_retired() {
  std::vector<std::thread> ended;
  {
    std::lock_guard lock(mutex_);
    ended.swap(retired_);
  }
  for (auto& thread : ended) thread.join();
}

void ThreadPool::shutdown() {
  std::deque<PoolJob> abandoned;
  std::vector<std::thread> running;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    abandoned.swap(queue_);
    for (auto& [id, thread] : threads_) running.push_back(std::move(thread));
    threads_.clear();
    wake_.notify_all();
  }
  for (auto& job : abandoned) run_guarded(job.abandon, limits_.name, "was abandoned");
  // Joined without the mutex, which a running thread has to take again after its job before it can
  // end.
  for (auto& thread : running) thread.join();
  join_retired();
}

std::size_t ThreadPool::thread_count() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

}  // namespace sorvane::shell
