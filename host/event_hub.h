#pragma once
// Events from the core to the open pages, as Server-Sent Events. Every event
// gets an id and is kept in a bounded log, so a page whose stream dropped
// resumes from the last id it saw and receives what it missed. An event is
// either for every page (the copy events) or for one page (the answer to one
// of its calls). Any thread may publish; each stream reads the log at its
// own pace.
//
// Every call of a page settles: the hub knows which calls are still running,
// and each stream opens with that roster after what it replays, so a page
// learns that a call which is neither running nor answered in the replay had
// its answer dropped. An answer too large to travel in the stream is kept
// aside once and the stream carries only where the page fetches it.
#include "common/byte_gate.h"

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
    // nothing once the hub closed, this stream fell so far behind that the
    // log dropped events it had not read, or newer streams pushed it out
    // (the page then resumes).
    std::optional<std::string> next(std::chrono::milliseconds idle);

   private:
    friend class EventHub;
    Subscription(std::shared_ptr<Log> log, std::string page, std::uint64_t cursor)
        : log_(std::move(log)), page_(std::move(page)), cursor_(cursor) {}

    std::shared_ptr<Log> log_;
    std::string page_;
    std::uint64_t cursor_;             // the last id this stream looked at
    std::deque<std::string> replay_;  // frames owed from before it opened
    bool ended_ = false;               // under the log's lock
  };

  // The log keeps at most this many events and bytes of frames; the newest
  // event is always kept.
  static constexpr std::size_t kMaxKeptEvents = 4096;
  static constexpr std::size_t kMaxKeptBytes = 8u << 20;
  // An answer whose payload is larger travels outside the stream: its frame
  // carries {call, parcel}, and the page fetches the payload once by that
  // token. Kept aside for kParcelLifetime, and at most kMaxParcelBytes in
  // all together with the large answers being built: an answer waits for
  // room rather than another being dropped.
  static constexpr std::size_t kMaxCarriedAnswerBytes = 256u << 10;
  static constexpr std::size_t kMaxParcelBytes = 512u << 20;
  static constexpr std::chrono::minutes kParcelLifetime{10};
  // Open streams; a newer one ends the oldest, so streams left open by
  // pages that went away cannot pile up.
  static constexpr std::size_t kMaxStreams = 32;
  // Sent first to a page resuming with an id of another run: {"restarted":
  // true}; it must forget its last id and give up every call.
  static constexpr std::string_view kGapEvent = "stream-gap";
  // Sent to every stream after what it replays: {"running": [calls of this
  // page still running], "through": n}. A call registered with a number
  // below n that is neither running nor answered lost its answer.
  static constexpr std::string_view kCallsEvent = "stream-calls";

  explicit EventHub(std::size_t max_parcel_bytes = kMaxParcelBytes);

  std::shared_ptr<Subscription> subscribe(const Resume& from);
  // For every page. Drops events whose name is outside [A-Za-z0-9-_/:]
  // with a warning.
  void publish(std::string_view event, const nlohmann::json& payload);
  // A call of `page` starts running; answers its registration number.
  std::uint64_t open_call(std::string_view page, std::string_view call);
  // The answer to `call`, for `page` only, as `event`; `payload_json` is the
  // payload already written as JSON (an answer keeps its record's key order).
  void answer_call(std::string_view page, std::string_view call, std::string_view event,
                   std::string payload_json);
  // The payload of a large answer of `page`, once; nothing when it is
  // unknown, another page's, already taken or no longer kept.
  std::optional<std::string> take_parcel(std::string_view page, std::string_view token);
  // Room for a large answer about to be built (a command reading a file
  // whole), counted with the answers kept aside: waits until it fits, so
  // building answers never holds more than the kept answers may. Held until
  // the ticket goes; empty once the hub is closed.
  common::ByteGate::Ticket room_for_answer(std::size_t bytes);
  // The most bytes of large answers built and kept at once.
  std::size_t answer_bytes_peak() const;
  // Ends every subscription (server shutdown) and every wait for room;
  // later ones end at once.
  void close();

 private:
  void append(std::string page, std::string_view event, std::string payload_json);

  std::shared_ptr<Log> log_;
};

// "id: <id>\ndata: {"event":"<name>","payload":<payload>}\n\n"; no id line
// for id 0. `event` must be a valid event name.
std::string sse_frame(std::uint64_t id, std::string_view event, std::string_view payload_json);
bool is_valid_event_name(std::string_view event);

}  // namespace sorvane::host
