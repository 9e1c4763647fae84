#pragma once
// Events from the core to every open page, as Server-Sent Events frames.
// Any thread may publish; each page connection drains its own queue.
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::host {

class EventHub {
 public:
  // One page connection's queue of framed messages.
  class Subscription {
   public:
    // The next frame; a keep-alive comment after `idle` without events;
    // nothing once the hub closed or this page fell too far behind.
    std::optional<std::string> next(std::chrono::milliseconds idle);

   private:
    friend class EventHub;
    bool push(std::string frame);  // false once the queue overflowed
    void close();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> frames_;
    bool closed_ = false;
  };

  // A page that stops reading is dropped after this many frames queue up;
  // its EventSource reconnects, so only a stalled page misses events.
  static constexpr std::size_t kMaxQueuedFrames = 10000;

  std::shared_ptr<Subscription> subscribe();
  // Drops frames for `event` names outside [A-Za-z0-9-_/:] (they could break
  // the framing) with a warning.
  void publish(std::string_view event, const nlohmann::json& payload);
  // Ends every subscription (server shutdown); later ones end at once.
  void close();

 private:
  std::mutex mutex_;
  std::vector<std::weak_ptr<Subscription>> subscriptions_;
  bool closed_ = false;
};

// "event: <name>\ndata: <json>\n\n"
std::string sse_frame(std::string_view event, const nlohmann::json& payload);
bool is_valid_event_name(std::string_view event);

}  // namespace sorvane::host
