// One export in flight: its cancel flag and its progress reports. The flag is
// the one cancel primitive of an export; the encode loop and libav's
// interrupt callback (reading sources, writing the file, moving the index)
// both read it.
//
// Progress is reported by a small ticker every 0.1 s while the export runs,
// not by the encode loop itself: one encoder call can block for longer than
// that (a full frame pipeline, the final index move), and the caller's
// progress bar must keep moving regardless.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "sorvane_engine.h"

extern "C" {
#include <libavformat/avio.h>
}

namespace sorvane::engine {

class ExportSession {
 public:
  explicit ExportSession(native_progress_callback callback) : callback_(callback) {}
  ~ExportSession() { stop_progress(); }
  ExportSession(const ExportSession&) = delete;
  ExportSession& operator=(const ExportSession&) = delete;

  // Any thread.
  void request_cancel() { cancel_requested_.store(true, std::memory_order_release); }
  bool cancel_requested() const { return cancel_requested_.load(std::memory_order_acquire); }

  // The rest is called by the exporting thread.

  // Reports 0 and starts the reports every 0.1 s.
  void start_progress();
  // Records how far the export is (0..1). Reports never go backwards and
  // stay below 1.0, which only a completed export reports.
  void advance(double fraction);
  // Stops the reports, then makes exactly one final report of 1.0.
  void finish();
  // Stops the reports without a final one (failed or cancelled export).
  // When this returns, no report is running or will follow.
  void stop_progress();

  // For AVFormatContext::interrupt_callback.
  AVIOInterruptCB interrupt_callback();

 private:
  static int on_interrupt(void* opaque);
  void tick_until_stopped();

  native_progress_callback callback_;
  std::atomic<bool> cancel_requested_{false};
  std::atomic<float> fraction_{0.0f};
  std::mutex ticker_mutex_;
  std::condition_variable ticker_wake_;
  bool ticker_stop_ = false;
  std::thread ticker_;
};

}  // namespace sorvane::engine
