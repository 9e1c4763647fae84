#pragma once
// Events from the core to the open pages, as Server-Sent Events. Every event
// gets an id and is kept in a bounded log, so a page whose stream dropped
// resumes from the last id it saw and receives what it missed. An event is
// either for every page (the copy events) or for one page (the answer to one
// of its calls, which carries that call's id as its receipt). Any thread may
// publish; each stream reads the log at its own pace.
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::host {

class EventHub {
  struct Log;

 public:
  // Where a page's stream starts. A first connection (no id) receives what
  // was already sent to this page alone (an answer may beat the stream); a
  // resumed one receives every event after `last_id`.
  struct Resume {
    std::string page;
    std::optional<std::uint64_t> last_id;
  };

  // One page connection's view of the log.
  class Subscription {
   public:
    // The next frame; a keep-alive comment after `idle` without events;
    // nothing once the hub closed or this stream fell so far behind that the
    // log dropped events it had not read (the page then resumes).
    std::optional<std::string> next(std::chrono::milliseconds idle);

   private:
    friend class EventHub;
    Subscription(std::shared_ptr<Log> log, std::string page, std::uint64_t cursor)
        : log_(std::move(log)), page_(std::move(page)), cursor_(cursor) {}

    std::shared_ptr<Log> log_;
    std::string page_;
    std::uint64_t cursor_;             // the last id this stream looked at
    std::deque<std::string> replay_;  // frames owed from before it opened
  };

  // The log keeps at most this many events and bytes of frames.
  static constexpr std::size_t kMaxKeptEvents = 4096;
  static constexpr std::size_t kMaxKeptBytes = 8u << 20;
  // Receipts of answers dropped from the log unread that are remembered.
  static constexpr std::size_t kMaxLostReceipts = 4096;
  // Sent once to a resumed page whose missed events are no longer all kept,
  // after what could be replayed: {"lost": [receipts of this page that can
  // no longer be delivered], "restarted": the ids are from another run}.
  static constexpr std::string_view kGapEvent = "stream-gap";

  EventHub();

  std::shared_ptr<Subscription> subscribe(const Resume& from);
  // For every page. Drops events whose name is outside [A-Za-z0-9-_/:]
  // with a warning.
  void publish(std::string_view event, const nlohmann::json& payload);
  // For `page` only; `payload_json` is the payload already written as JSON
  // (an answer keeps its record's key order); `receipt` names what it answers.
  void publish_to(std::string_view page, std::string_view event, std::string payload_json,
                  std::string receipt);
  // Ends every subscription (server shutdown); later ones end at once.
  void close();

 private:
  void append(std::string page, std::string_view event, std::string payload_json, std::string receipt);

  std::shared_ptr<Log> log_;
};

// "id: <id>\ndata: {"event":"<name>","payload":<payload>}\n\n"; no id line
// for id 0. `event` must be a valid event name.
std::string sse_frame(std::uint64_t id, std::string_view event, std::string_view payload_json);
bool is_valid_event_name(std::string_view event);

}  // namespace sorvane::host
