#pragma once
// One helper thread that takes the chunks of one file, one at a time, while
// the thread that reads them goes on to the next.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>

namespace sorvane::video {

class ChunkWriter {
 public:
  // `work` runs on the helper for each chunk; its errno, 0 on success.
  using Work = std::function<int(const std::byte* data, std::size_t size)>;
  explicit ChunkWriter(Work work);
  // Waits for the chunk handed over last, if any.
  ~ChunkWriter();
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;

  // Hands over a chunk; the one before must have been waited for. `data`
  // stays untouched until then.
  void submit(const std::byte* data, std::size_t size);
  // Waits until the chunk handed over last is done; its result.
  int wait();

 private:
  void run();

  Work work_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::byte* data_ = nullptr;
  std::size_t size_ = 0;
  bool pending_ = false;  // a chunk handed over and not yet done
  bool stopping_ = false;
  int result_ = 0;
  std::thread thread_;
};

}  // namespace sorvane::video
