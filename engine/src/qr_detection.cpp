#include "qr_detection.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine_console.h"
#include "frame_grabber.h"
#include "image_loader.h"
#include "qr_reader.h"
#include "utf8_text.h"

namespace sorvane::engine {
namespace {

constexpr MediaTime kFrameTolerance{300};  // 0.5 s either side
constexpr const char* kVideoErrorPrefix = "QR detection in video error: ";

enum class Copied { yes, too_long };

Copied copy_payload(const std::string& payload, char* buffer, int32_t capacity) {
  if (buffer == nullptr || capacity <= 0 ||
      payload.size() + 1 >= static_cast<size_t>(capacity))
    return Copied::too_long;
  std::memcpy(buffer, payload.data(), payload.size());
  buffer[payload.size()] = '\0';
  return Copied::yes;
}

struct Reading {
  std::optional<std::string> payload;
  std::string error;  // set when the reader itself failed
};

template <class Reader>
Reading read_code(const LumaImage& image, Reader reader) {
  try {
    return {reader(image), {}};
  } catch (const std::exception& error) {
    return {std::nullopt, error.what()};
  }
}

// What the per-frame entry point answers for one time, before the copy:
// a payload to copy, none (0) or a failure (-1) and its description.
struct FrameOutcome {
  int32_t code = 0;
  std::optional<std::string> payload;
  std::string failure;
};

FrameOutcome failed_frame(std::string description) { return {-1, std::nullopt, std::move(description)}; }

template <class Reader>
FrameOutcome read_frame(FramePtr frame, Reader reader) {
  auto image = luma_of(std::move(frame));
  if (!image.is_ok()) return failed_frame(image.status().message());
  Reading reading = read_code(image.value(), reader);
  if (!reading.error.empty()) return failed_frame(std::move(reading.error));
  return {0, std::move(reading.payload), {}};
}

Result<FramePtr> frame_at(FrameGrabber& grabber, double time_seconds) {
  if (!std::isfinite(time_seconds)) return Status::failure("the time is not a number");
  return grabber.nearest(media_time_from_seconds(time_seconds), kFrameTolerance);
}

// The outcome's code once its payload is offered to the caller's buffer.
int32_t settle(FrameOutcome& outcome, char* buffer, int32_t capacity) {
  if (outcome.code < 0) {
    print_line(kVideoErrorPrefix + outcome.failure);
    return outcome.code;
  }
  if (!outcome.payload) return 0;
  if (copy_payload(*outcome.payload, buffer, capacity) == Copied::too_long) return -2;
  return static_cast<int32_t>(outcome.payload->size());
}

// A clip's scan: this thread decodes the frames in time order and queues
// them; readers take them from the queue. Once a time holds a code, later
// times are neither decoded nor read, and every earlier one still is.
class ClipScan {
 public:
  // `capacity`: the caller's buffer; a payload that does not fit is no hit.
  ClipScan(size_t time_count, int32_t capacity)
      : outcomes_(time_count), capacity_(capacity > 0 ? static_cast<size_t>(capacity) : 0) {}

  // `grabber` null: every time fails with `open_failure`.
  void run(FrameGrabber* grabber, const std::string& open_failure, const double* times) {
    const unsigned readers = std::clamp(std::thread::hardware_concurrency(), 1u, kMostReaders);
    std::vector<std::jthread> threads;
    // Declared after the threads: closes the queue (also on an exception)
    // before they are joined.
    struct Closer {
      ClipScan& scan;
      ~Closer() { scan.close(); }
    } closer{*this};
    for (unsigned i = 0; i < readers; ++i) threads.emplace_back([this] { read_queued(); });
    for (size_t i = 0; i < outcomes_.size(); ++i) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return queue_.size() < kMostQueued || first_code_ < i; });
        if (first_code_ < i) break;
      }
      if (!std::isfinite(times[i])) {
        finish(i, failed_frame("the time is not a number"));
        continue;
      }
      if (grabber == nullptr) {
        finish(i, failed_frame(open_failure));
        continue;
      }
      auto frame = frame_at(*grabber, times[i]);
      if (!frame.is_ok()) {
        finish(i, failed_frame(frame.status().message()));
        continue;
      }
      std::lock_guard lock(mutex_);
      queue_.push_back({i, std::move(frame.value())});
      changed_.notify_all();
    }
  }

  std::vector<FrameOutcome>& outcomes() { return outcomes_; }
  // Times looked at: up to and including the first that holds a code.
  size_t scanned() const { return first_code_ == SIZE_MAX ? outcomes_.size() : first_code_ + 1; }

 private:
  static constexpr unsigned kMostReaders = 4;
  static constexpr size_t kMostQueued = 4;  // 4K pictures are large

  struct Job {
    size_t index = 0;
    FramePtr frame;
  };

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  void read_queued() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !queue_.empty() || closed_; });
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
        changed_.notify_all();
        if (first_code_ < job.index) continue;
      }
      finish(job.index, read_frame(std::move(job.frame), read_qr_payload_reduced_first));
    }
  }

  void finish(size_t index, FrameOutcome outcome) {
    std::lock_guard lock(mutex_);
    // An empty payload or one too long for the buffer answers 0 or -2, and
    // the scan goes on past it as it would past those answers.
    const bool hit = outcome.payload && !outcome.payload->empty() &&
                     outcome.payload->size() + 1 < capacity_;
    if (hit && index < first_code_) first_code_ = index;
    outcomes_[index] = std::move(outcome);
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  bool closed_ = false;
  size_t first_code_ = SIZE_MAX;
  std::vector<FrameOutcome> outcomes_;
  const size_t capacity_;
};

}  // namespace

int32_t detect_qr_in_image(const char* image_path, char* buffer, int32_t capacity) {
  auto image = image_path == nullptr ? Result<LumaImage>(Status::failure("no path"))
                                     : load_image_luma(image_path);
  if (!image.is_ok()) {
    print_line("Failed to load image for QR detection");
    return -1;
  }
  const Reading reading = read_code(image.value(), read_qr_payload);
  if (!reading.error.empty()) {
    print_line("QR detection error: " + reading.error);
    return -3;
  }
  if (!reading.payload) return 0;
  if (copy_payload(*reading.payload, buffer, capacity) == Copied::too_long) return -2;
  return static_cast<int32_t>(user_perceived_length(*reading.payload));
}

int32_t detect_qr_in_video_frame(const char* video_path, char* buffer, int32_t capacity,
                                 double time_seconds) {
  auto outcome = [&]() -> FrameOutcome {
    if (video_path == nullptr) return failed_frame("no video path");
    if (!std::isfinite(time_seconds)) return failed_frame("the time is not a number");
    auto grabber = FrameGrabber::open(video_path);
    if (!grabber.is_ok()) return failed_frame(grabber.status().message());
    auto frame = frame_at(*grabber.value(), time_seconds);
    if (!frame.is_ok()) return failed_frame(frame.status().message());
    return read_frame(std::move(frame.value()), read_qr_payload);
  }();
  return settle(outcome, buffer, capacity);
}

int32_t scan_video_for_qr(const char* video_path, const double* times, int32_t time_count,
                          char* buffer, int32_t capacity, int32_t* codes) {
  if (times == nullptr || codes == nullptr || time_count <= 0) return 0;
  const size_t count = static_cast<size_t>(time_count);
  Result<std::unique_ptr<FrameGrabber>> grabber =
      video_path == nullptr ? Result<std::unique_ptr<FrameGrabber>>(Status::failure("no video path"))
                            : FrameGrabber::open(video_path);
  ClipScan scan(count, buffer == nullptr ? 0 : capacity);
  scan.run(grabber.is_ok() ? grabber.value().get() : nullptr,
           grabber.is_ok() ? std::string() : grabber.status().message(), times);
  const size_t scanned = scan.scanned();
  for (size_t i = 0; i < scanned; ++i) codes[i] = settle(scan.outcomes()[i], buffer, capacity);
  return static_cast<int32_t>(scanned);
}

}  // namespace sorvane::engine
