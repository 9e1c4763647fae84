#pragma once
// A pool of threads that run queued jobs. It starts a thread when a job
// finds no idle one (up to `max_threads`) and lets a thread that stayed
// idle for `keep_alive` end, so one class serves both the fixed worker pool
// and the blocking pool that grows as needed.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sorvane::shell {

// A unit of work. `run` is called once on a pool thread; if the pool stops
// before it runs, `abandon` is called instead (on the stopping thread), so
// whoever waits on the job always hears of it.
struct PoolJob {
  std::function<void()> run;
  std::function<void()> abandon;
};

class ThreadPool {
 public:
  struct Limits {
    std::string name;  // thread name, at most 15 bytes
    std::size_t max_threads = 1;
    // How long an idle thread waits for work before it ends; zero keeps
    // idle threads for the pool's lifetime.
    std::chrono::milliseconds keep_alive{0};
  };

  explicit ThreadPool(Limits limits);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues the job. After shutdown the job is abandoned at once.
  void submit(PoolJob job);

  // Stops taking jobs, abandons those still queued and waits for the
  // running ones to finish; every thread is joined. Must not be called from
  // one of the pool's own threads. Idempotent.
  void shutdown();

  // Threads alive now (running or idle).
  std::size_t thread_count() const;

 private:
  void work();
  void start_thread_locked();
  void join_retired();

  const Limits limits_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<PoolJob> queue_;
  std::unordered_map<std::thread::id, std::thread> threads_;
  std::vector<std::thread> retired_;  // ended on idle, not joined yet
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace sorvane::shell
