/*
 * Reports progress from a ticker thread while the exporting thread works. advance() merely stores
 * a fraction, which the ticker picks up at its next tick. stop_progress() joins that thread, so
 * the 1.0 from finish() cannot be overtaken by an older value.
 */
#include "export_session.h"

#include <algorithm>
#include <chrono>

namespace sorvane::engine {
namespace {

constexpr auto kReportInterval = std::chrono::milliseconds(100);
// Below 1.0 while running: 1.0 means "completed" to the caller.
constexpr float kLastRunningFraction = 0.999f;

}  // namespace

void ExportSession::start_progress() {
  if (callback_ == nullptr || ticker_.joinable()) return;
  callback_(0.0f);
  ticker_stop_ = false;
  ticker_ = std::thread([this] { tick_until_stopped(); });
}

void ExportSession::tick_until_stopped() {
  std::unique_lock lock(ticker_mutex_);
  // wait_for returns with the lock held, so the callback runs under ticker_mutex_ and must not
  // call stop_progress() itself.
  while (!ticker_wake_.wait_for(lock, kReportInterval, [this] { return ticker_stop_; }))
    callback_(fraction_.load(std::memory_order_relaxed));
}

void ExportSession::advance(double fraction) {
  const float value = std::min(static_cast<float>(std::clamp(fraction, 0.0, 1.0)), kLastRunningFraction);
  // Separate load and store suffice because only the exporting thread writes. After 0.5, a 0.4 is
  // dropped; 1.0 is stored as 0.999.
  if (value > fraction_.load(std::memory_order_relaxed)) fraction_.store(value, std::memory_order_relaxed);
}

void ExportSession::stop_progress() {
  if (!ticker_.joinable()) return;
  {
    std::lock_guard lock(ticker_mutex_);
    ticker_stop_ = true;
  }
  ticker_wake_.notify_all();
  ticker_.join();
}

void ExportSession::finish() {
  if (callback_ == nullptr) return;
  stop_progress();
  callback_(1.0f);
}

AVIOInterruptCB ExportSession::interrupt_callback() { return AVIOInterruptCB{&on_interrupt, this}; }

int ExportSession::on_interrupt(void* opaque) {
  return static_cast<const ExportSession*>(opaque)->cancel_requested() ? 1 : 0;
}

}  // namespace sorvane::engine
