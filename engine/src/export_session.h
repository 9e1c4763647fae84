// One export in flight: its cancel flag and its progress reports. The flag is
// the one cancel primitive of an export; the encode loop and libav's
// interrupt callback (reading, writing, the final index move) both read it.
#pragma once

#include <atomic>
#include <chrono>

#include "sorvane_engine.h"

extern "C" {
#include <libavformat/avio.h>
}

namespace sorvane::engine {

class ExportSession {
 public:
  explicit ExportSession(native_progress_callback callback) : callback_(callback) {}
  ExportSession(const ExportSession&) = delete;
  ExportSession& operator=(const ExportSession&) = delete;

  // Any thread.
  void request_cancel() { cancel_requested_.store(true, std::memory_order_release); }
  bool cancel_requested() const { return cancel_requested_.load(std::memory_order_acquire); }

  // The rest runs on the exporting thread only.

  // Reports start with the export itself and end at finish/stop.
  void start_progress();
  // Records how far the export is (0..1); reported when 0.1 s has passed
  // since the last report. Reports never go backwards and stay below 1.0,
  // which only a completed export reports.
  void advance(double fraction);
  // Repeats the last value when a report is due; called from libav's
  // interrupt callback so that long blocking steps keep reporting.
  void keep_reporting();
  // Exactly one final 1.0, then silence.
  void finish();
  // Silence without a final report (failed or cancelled export).
  void stop_progress() { reporting_ = false; }

  // For AVFormatContext::interrupt_callback and avio_open2.
  AVIOInterruptCB interrupt_callback();

 private:
  static int on_interrupt(void* opaque);
  void report_if_due();

  using Clock = std::chrono::steady_clock;
  native_progress_callback callback_;
  std::atomic<bool> cancel_requested_{false};
  bool reporting_ = false;
  float fraction_ = 0.0f;
  Clock::time_point last_report_{};
};

}  // namespace sorvane::engine
