#pragma once
// The shared runtime of command tasks: a worker pool with one thread per
// processor for tasks that never wait, and a blocking pool that grows as
// needed for everything that may wait (files, child processes, the media
// engine, the network). Keeping waits off the workers is what lets a short
// poll answer at once however many long tasks run.
#include "shell/thread_pool.h"

#include <chrono>
#include <cstddef>

namespace sorvane::shell {

struct RuntimeSizing {
  std::size_t workers = 1;
  std::size_t max_blocking_threads = 512;
  std::chrono::milliseconds blocking_keep_alive{10'000};

  // One worker per processor of a machine with `processors` processors.
  static RuntimeSizing for_processors(std::size_t processors);
  static RuntimeSizing for_this_machine();
};

class TaskRuntime {
 public:
  explicit TaskRuntime(RuntimeSizing sizing = RuntimeSizing::for_this_machine());

  // A job that never waits.
  void spawn(PoolJob job) { workers_.submit(std::move(job)); }
  // A job that may wait.
  void spawn_blocking(PoolJob job) { blocking_.submit(std::move(job)); }

  // Abandons queued jobs, waits for running ones, joins every thread.
  void shutdown();

  const ThreadPool& blocking_pool() const { return blocking_; }

 private:
  ThreadPool workers_;
  ThreadPool blocking_;
};

}  // namespace sorvane::shell
