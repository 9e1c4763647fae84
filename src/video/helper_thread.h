#pragma once
// One long-lived helper thread that runs one task at a time while the thread
// that hands them over goes on with its own part (the next chunk to read).
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace sorvane::video {

class HelperThread {
 public:
  // A task's result: an errno, 0 on success.
  using Task = std::function<int()>;
  HelperThread();
  // Waits for the task handed over last, if any.
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  // Hands over a task; the one before must have been waited for.
  void submit(Task task);
  // Waits until the task handed over last is done; its result, or what it
  // threw, thrown again here.
  int wait();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  Task task_;
  bool pending_ = false;  // a task handed over and not yet done
  bool stopping_ = false;
  int result_ = 0;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace sorvane::video
