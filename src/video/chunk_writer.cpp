/*
 * Hands chunks from a submitting thread to one helper thread, one at a time: submit raises
 * pending_, run does the work unlocked and lowers it once the result is stored, and wait sleeps
 * until then.
 */
#include "video/chunk_writer.h"

namespace sorvane::video {

ChunkWriter::ChunkWriter(Work work) : work_(std::move(work)), thread_([this] { run(); }) {}

ChunkWriter::~ChunkWriter() {
  {
    std::unique_lock lock(mutex_);
    // Waiting comes first because run checks stopping_ before it takes a chunk, so an earlier flag
    // would drop one still pending.
    changed_.wait(lock, [&] { return !pending_; });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void ChunkWriter::submit(const std::byte* data, std::size_t size) {
  {
    std::lock_guard lock(mutex_);
    data_ = data;
    size_ = size;
    pending_ = true;
  }
  changed_.notify_all();
}

int ChunkWriter::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return !pending_; });
  return result_;
}

void ChunkWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return pending_ || stopping_; });
    if (stopping_) return;
    const std::byte* data = data_;
    const std::size_t size = size_;
    lock.unlock();
    const int result = work_(data, size);
    lock.lock();
    result_ = result;
    pending_ = false;
    changed_.notify_all();
  }
}

}  // namespace sorvane::video
