#include "event_hub.h"

#include "answer_parcels.h"
#include "common/log.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace sorvane::host {

struct EventHub::Log {
  struct Entry {
    std::uint64_t id;
    std::string page;  // empty: every page
    std::string frame;
  };

  std::mutex mutex;
  std::condition_variable published;
  std::deque<Entry> entries;
  std::size_t bytes = 0;
  std::uint64_t next_id = 1;
  bool closed = false;
  // The calls of each page that have not answered yet, and the counter that
  // orders their registrations against the rosters the streams open with.
  std::unordered_map<std::string, std::set<std::string>> running;
  std::uint64_t roster_count = 0;
  // Open streams, oldest first.
  std::deque<std::weak_ptr<Subscription>> streams;
  AnswerParcels parcels;

  explicit Log(std::size_t max_parcel_bytes) : parcels(max_parcel_bytes, kParcelLifetime) {}

  std::uint64_t first_kept_id() const { return entries.empty() ? next_id : entries.front().id; }

  static bool visible(const Entry& entry, const std::string& page) {
    return entry.page.empty() || entry.page == page;
  }

  void trim() {
    // Never the newest: an event is not lost because it is large.
    while (entries.size() > 1 && (entries.size() > kMaxKeptEvents || bytes > kMaxKeptBytes)) {
      bytes -= entries.front().frame.size();
      entries.pop_front();
    }
  }

  // Ends the oldest streams beyond the limit, counting `joining`.
  void make_room_for_stream(const std::shared_ptr<Subscription>& joining) {
    std::erase_if(streams, [](const auto& stream) { return stream.expired(); });
    streams.push_back(joining);
    while (streams.size() > kMaxStreams) {
      if (auto oldest = streams.front().lock()) oldest->ended_ = true;
      streams.pop_front();
      log::logger(log::kShell)->warn("Ended the oldest event stream: more than {} were open", kMaxStreams);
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

EventHub::EventHub(std::size_t max_parcel_bytes) : log_(std::make_shared<Log>(max_parcel_bytes)) {}

std::optional<std::string> EventHub::Subscription::next(std::chrono::milliseconds idle) {
  Log& log = *log_;
  std::unique_lock lock(log.mutex);
  if (ended_) return std::nullopt;
  if (!replay_.empty()) {
    std::string frame = std::move(replay_.front());
    replay_.pop_front();
    return frame;
  }
  const auto deadline = std::chrono::steady_clock::now() + idle;
  for (;;) {
    if (ended_) return std::nullopt;
    // Events this stream never read were dropped: end it; the page resumes
    // from its last id and learns which of its calls lost their answers.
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
  std::shared_ptr<Subscription> subscription;
  {
    std::lock_guard lock(log.mutex);
    const std::uint64_t newest = log.next_id - 1;
    subscription.reset(new Subscription(log_, from.page, newest));
    // Something first, so the page's EventSource opens at once; and a short
    // reconnection delay, so a dropped stream resumes quickly.
    subscription->replay_.push_back("retry: 500\n\n");
    if (log.closed) return subscription;
    log.make_room_for_stream(subscription);

    const bool restarted = from.last_id && *from.last_id > newest;
    const std::uint64_t after = from.last_id && !restarted ? *from.last_id : 0;
    // The note goes first: a page resuming against another run must forget
    // its last id before the events of this run arrive.
    if (restarted) {
      subscription->replay_.push_back(sse_frame(0, kGapEvent, R"({"restarted":true})"));
    } else if (from.last_id && after + 1 < log.first_kept_id()) {
      log::logger(log::kShell)->warn("Page {} resumed its event stream after events it missed were dropped",
                                     from.page);
    }
    for (const auto& entry : log.entries) {
      if (entry.id <= after) continue;
      // A first connection gets only what was addressed to this page; the
      // events for everyone before it opened are not its concern.
      const bool owed = from.last_id ? Log::visible(entry, from.page) : entry.page == from.page;
      if (owed) subscription->replay_.push_back(entry.frame);
    }
    nlohmann::json running = nlohmann::json::array();
    if (const auto found = log.running.find(from.page); found != log.running.end()) {
      for (const auto& call : found->second) running.push_back(call);
    }
    const nlohmann::json roster{{"running", std::move(running)}, {"through", ++log.roster_count}};
    subscription->replay_.push_back(sse_frame(0, kCallsEvent, roster.dump()));
  }
  log.published.notify_all();  // wakes a stream this one pushed out
  return subscription;
}

void EventHub::publish(std::string_view event, const nlohmann::json& payload) {
  append({}, event, payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::uint64_t EventHub::open_call(std::string_view page, std::string_view call) {
  std::lock_guard lock(log_->mutex);
  log_->running[std::string(page)].emplace(call);
  return ++log_->roster_count;
}

void EventHub::answer_call(std::string_view page, std::string_view call, std::string_view event,
                           std::string payload_json) {
  if (payload_json.size() > kMaxCarriedAnswerBytes) {
    const std::string token = log_->parcels.put(std::string(page), std::move(payload_json));
    payload_json = nlohmann::json{{"call", call}, {"parcel", token}}.dump();
  }
  append(std::string(page), event, std::move(payload_json));
  std::lock_guard lock(log_->mutex);
  // Only once its answer is in the log: a roster never shows a call as
  // neither running nor answered while its answer is on the way.
  if (const auto found = log_->running.find(std::string(page)); found != log_->running.end()) {
    found->second.erase(std::string(call));
    if (found->second.empty()) log_->running.erase(found);
  }
}

std::optional<std::string> EventHub::take_parcel(std::string_view page, std::string_view token) {
  return log_->parcels.take(page, token);
}

common::ByteGate::Ticket EventHub::room_for_answer(std::size_t bytes) { return log_->parcels.make_room(bytes); }

std::size_t EventHub::answer_bytes_peak() const { return log_->parcels.peak_bytes(); }

void EventHub::append(std::string page, std::string_view event, std::string payload_json) {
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
    log.entries.push_back({id, std::move(page), std::move(frame)});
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
  log_->parcels.close();
}

}  // namespace sorvane::host
