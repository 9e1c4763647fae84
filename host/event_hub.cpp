#include "event_hub.h"

#include "common/log.h"

#include <algorithm>

namespace sorvane::host {

bool is_valid_event_name(std::string_view event) {
  return !event.empty() && std::all_of(event.begin(), event.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == '/' || c == ':';
  });
}

std::string sse_frame(std::string_view event, const nlohmann::json& payload) {
  // dump() escapes control characters, so the data stays on one line.
  return "event: " + std::string(event) + "\ndata: " +
         payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n\n";
}

std::optional<std::string> EventHub::Subscription::next(std::chrono::milliseconds idle) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, idle, [&] { return closed_ || !frames_.empty(); });
  if (closed_) return std::nullopt;
  if (frames_.empty()) return std::string(":\n\n");
  std::string frame = std::move(frames_.front());
  frames_.pop_front();
  return frame;
}

bool EventHub::Subscription::push(std::string frame) {
  bool kept = true;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    if (frames_.size() >= kMaxQueuedFrames) {
      closed_ = true;
      frames_.clear();
      kept = false;
    } else {
      frames_.push_back(std::move(frame));
    }
  }
  wake_.notify_all();
  return kept;
}

void EventHub::Subscription::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  wake_.notify_all();
}

std::shared_ptr<EventHub::Subscription> EventHub::subscribe() {
  auto subscription = std::make_shared<Subscription>();
  // A comment first, so the page's EventSource opens at once.
  subscription->push(":\n\n");
  std::lock_guard lock(mutex_);
  if (closed_) {
    subscription->close();
  } else {
    subscriptions_.push_back(subscription);
  }
  return subscription;
}

void EventHub::publish(std::string_view event, const nlohmann::json& payload) {
  if (!is_valid_event_name(event)) {
    log::logger(log::kShell)->warn("Event {:?} not sent: the name is not a valid event name",
                                   std::string(event));
    return;
  }
  const std::string frame = sse_frame(event, payload);
  std::lock_guard lock(mutex_);
  std::erase_if(subscriptions_, [&](const std::weak_ptr<Subscription>& weak) {
    auto subscription = weak.lock();
    return !subscription || !subscription->push(frame);
  });
}

void EventHub::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  for (auto& weak : subscriptions_) {
    if (auto subscription = weak.lock()) subscription->close();
  }
  subscriptions_.clear();
}

}  // namespace sorvane::host
