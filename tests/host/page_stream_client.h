#pragma once
// A page as the app server sees it, over real HTTP: one event stream for
// its page id, and calls whose answers arrive on that stream.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sorvane::host::testing {

struct StreamEvent {
  std::optional<std::uint64_t> id;
  std::string event;
  nlohmann::ordered_json payload;
};

class PageStreamClient {
 public:
  PageStreamClient(int port, std::string cookie, std::string origin, std::string page);
  ~PageStreamClient();

  // Opens the event stream (resuming after `last_id` when given) and waits
  // until it is open. At most one stream at a time.
  void open(std::optional<std::uint64_t> last_id = std::nullopt);
  // Ends the stream's connection, as a network drop would.
  void drop();

  // POSTs a call to `path` ("/ipc/echo"); returns the HTTP status and body.
  std::pair<int, std::string> send(const std::string& path, const std::string& call, const std::string& body);
  // The answer {call, resolved, value} for `call`, once it arrived (fetched
  // from where the stream says when it was too large for it).
  std::optional<nlohmann::ordered_json> answer(const std::string& call,
                                               std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Waits for an event named `event` after the first `skip` of that name.
  std::optional<StreamEvent> event(const std::string& event, std::size_t skip = 0,
                                   std::chrono::milliseconds limit = std::chrono::seconds(20));
  std::vector<StreamEvent> events() const;
  // The id of the last event received with one.
  std::optional<std::uint64_t> last_id() const;

  httplib::Headers headers() const { return {{"Cookie", cookie_}, {"Origin", origin_}}; }
  const std::string& page() const { return page_; }

 private:
  void take(const char* data, std::size_t length);

  int port_;
  std::string cookie_;
  std::string origin_;
  std::string page_;
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::string buffer_;
  std::vector<StreamEvent> events_;
  bool open_ = false;
  std::unique_ptr<httplib::Client> stream_client_;
  std::thread stream_;
};

}  // namespace sorvane::host::testing
