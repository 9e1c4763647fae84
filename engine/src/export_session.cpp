#include "export_session.h"

#include <algorithm>

namespace sorvane::engine {
namespace {

constexpr auto kReportInterval = std::chrono::milliseconds(100);
// Below 1.0 while running: 1.0 means "completed" to the caller.
constexpr float kLastRunningFraction = 0.999f;

}  // namespace

void ExportSession::start_progress() {
  if (callback_ == nullptr) return;
  reporting_ = true;
  fraction_ = 0.0f;
  last_report_ = Clock::now();
  callback_(fraction_);
}

void ExportSession::advance(double fraction) {
  if (!reporting_) return;
  const float clamped = static_cast<float>(std::clamp(fraction, 0.0, 1.0));
  fraction_ = std::max(fraction_, std::min(clamped, kLastRunningFraction));
  report_if_due();
}

void ExportSession::keep_reporting() {
  if (reporting_) report_if_due();
}

void ExportSession::report_if_due() {
  const auto now = Clock::now();
  if (now - last_report_ < kReportInterval) return;
  last_report_ = now;
  callback_(fraction_);
}

void ExportSession::finish() {
  if (!reporting_) return;
  reporting_ = false;
  callback_(1.0f);
}

AVIOInterruptCB ExportSession::interrupt_callback() { return AVIOInterruptCB{&on_interrupt, this}; }

int ExportSession::on_interrupt(void* opaque) {
  auto* session = static_cast<ExportSession*>(opaque);
  session->keep_reporting();
  return session->cancel_requested() ? 1 : 0;
}

}  // namespace sorvane::engine
