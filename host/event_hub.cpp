#include "event_hub.h"

#include "common/log.h"

#include <algorithm>

namespace sorvane::host {

struct EventHub::Log {
  struct Entry {
    std::uint64_t id;
    std::string page;  // empty: every page
    std::string receipt;
    std::string frame;
  };
  struct LostReceipt {
    std::uint64_t id;
    std::string page;
    std::string receipt;
  };

  std::mutex mutex;
  std::condition_variable published;
  std::deque<Entry> entries;
  std::size_t bytes = 0;
  std::deque<LostReceipt> lost;
  std::uint64_t next_id = 1;
  bool closed = false;

  std::uint64_t first_kept_id() const { return entries.empty() ? next_id : entries.front().id; }

  static bool visible(const Entry& entry, const std::string& page) {
    return entry.page.empty() || entry.page == page;
  }

  void trim() {
    while (!entries.empty() && (entries.size() > kMaxKeptEvents || bytes > kMaxKeptBytes)) {
      Entry& oldest = entries.front();
      if (!oldest.receipt.empty()) {
        lost.push_back({oldest.id, std::move(oldest.page), std::move(oldest.receipt)});
        if (lost.size() > kMaxLostReceipts) lost.pop_front();
      }
      bytes -= oldest.frame.size();
      entries.pop_front();
    }
  }
};

bool is_valid_event_name(std::string_view event) {
  return !event.empty() && std::all_of(event.begin(), event.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '_' || c == '/' || c == ':';
  });
}

std::string sse_frame(std::uint64_t id, std::string_view event, std::string_view payload_json) {
  // The payload was written by the JSON writer, which escapes control
  // characters, so the data stays on one line; the name needs no escaping.
  std::string frame;
  if (id != 0) frame += "id: " + std::to_string(id) + "\n";
  frame += "data: {\"event\":\"";
  frame += event;
  frame += "\",\"payload\":";
  frame += payload_json;
  frame += "}\n\n";
  return frame;
}

EventHub::EventHub() : log_(std::make_shared<Log>()) {}

std::optional<std::string> EventHub::Subscription::next(std::chrono::milliseconds idle) {
  if (!replay_.empty()) {
    std::string frame = std::move(replay_.front());
    replay_.pop_front();
    return frame;
  }
  Log& log = *log_;
  std::unique_lock lock(log.mutex);
  const auto deadline = std::chrono::steady_clock::now() + idle;
  for (;;) {
    // Events this stream never read were dropped: end it; the page resumes
    // from its last id and learns what it lost.
    if (cursor_ + 1 < log.first_kept_id()) return std::nullopt;
    // Ids are consecutive, so the next unread event sits at a known place.
    for (auto at = cursor_ + 1 - log.first_kept_id(); at < log.entries.size(); ++at) {
      const auto& entry = log.entries[at];
      cursor_ = entry.id;
      if (Log::visible(entry, page_)) return entry.frame;
    }
    // A closing hub still hands out what was published before it closed:
    // the answer to a restart is sent just before the server stops.
    if (log.closed) return std::nullopt;
    if (log.published.wait_until(lock, deadline) == std::cv_status::timeout) return std::string(":\n\n");
  }
}

std::shared_ptr<EventHub::Subscription> EventHub::subscribe(const Resume& from) {
  Log& log = *log_;
  std::lock_guard lock(log.mutex);
  const std::uint64_t newest = log.next_id - 1;
  std::shared_ptr<Subscription> subscription(new Subscription(log_, from.page, newest));
  // Something first, so the page's EventSource opens at once; and a short
  // reconnection delay, so a dropped stream resumes quickly.
  subscription->replay_.push_back("retry: 500\n\n");
  if (log.closed) {
    return subscription;
  }

  const bool restarted = from.last_id && *from.last_id > newest;
  const std::uint64_t after = from.last_id && !restarted ? *from.last_id : 0;
  // The note goes first: a page resuming against another run must forget
  // its last id before the events of this run arrive.
  const bool missed_dropped = from.last_id && !restarted && after + 1 < log.first_kept_id();
  if (restarted || missed_dropped) {
    nlohmann::json lost = nlohmann::json::array();
    for (const auto& receipt : log.lost) {
      if (receipt.id > after && receipt.page == from.page) lost.push_back(receipt.receipt);
    }
    log::logger(log::kShell)->warn("Page {} resumed its event stream after events it missed were dropped",
                                   from.page);
    subscription->replay_.push_back(
        sse_frame(0, kGapEvent, nlohmann::json{{"lost", lost}, {"restarted", restarted}}.dump()));
  }
  for (const auto& entry : log.entries) {
    if (entry.id <= after) continue;
    // A first connection gets only what was addressed to this page; the
    // events for everyone before it opened are not its concern.
    const bool owed = from.last_id ? Log::visible(entry, from.page) : entry.page == from.page;
    if (owed) subscription->replay_.push_back(entry.frame);
  }
  return subscription;
}

void EventHub::publish(std::string_view event, const nlohmann::json& payload) {
  append({}, event, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), {});
}

void EventHub::publish_to(std::string_view page, std::string_view event, std::string payload_json,
                          std::string receipt) {
  append(std::string(page), event, std::move(payload_json), std::move(receipt));
}

void EventHub::append(std::string page, std::string_view event, std::string payload_json, std::string receipt) {
  if (!is_valid_event_name(event)) {
    log::logger(log::kShell)->warn("Event {:?} not sent: the name is not a valid event name",
                                   std::string(event));
    return;
  }
  Log& log = *log_;
  {
    std::lock_guard lock(log.mutex);
    if (log.closed) return;
    const std::uint64_t id = log.next_id++;
    std::string frame = sse_frame(id, event, payload_json);
    log.bytes += frame.size();
    log.entries.push_back({id, std::move(page), std::move(receipt), std::move(frame)});
    log.trim();
  }
  log.published.notify_all();
}

void EventHub::close() {
  {
    std::lock_guard lock(log_->mutex);
    log_->closed = true;
  }
  log_->published.notify_all();
}

}  // namespace sorvane::host
