/*
 * Sizes the two pools and shuts them down in a fixed order.
 */
#include "shell/task_runtime.h"

#include <algorithm>
#include <thread>

namespace sorvane::shell {

RuntimeSizing RuntimeSizing::for_processors(std::size_t processors) {
  RuntimeSizing sizing;
  // hardware_concurrency() may return 0 when the count is unknown; a pool limited to zero threads
  // would queue jobs and run none.
  sizing.workers = std::max<std::size_t>(processors, 1);
  return sizing;
}

RuntimeSizing RuntimeSizing::for_this_machine() {
  return for_processors(std::thread::hardware_concurrency());
}

TaskRuntime::TaskRuntime(RuntimeSizing sizing)
    : workers_({"sorvane-worker", sizing.workers, std::chrono::milliseconds{0}}),
      blocking_({"sorvane-block", sizing.max_blocking_threads, sizing.blocking_keep_alive}) {}

void TaskRuntime::shutdown() {
  // Workers first: once they are joined, no worker job can submit to the blocking pool.
  workers_.shutdown();
  blocking_.shutdown();
}

}  // namespace sorvane::shell
