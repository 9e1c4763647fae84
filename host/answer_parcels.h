#pragma once
// Answers too large to travel in a page's event stream, kept aside until
// their page fetches them once. Bounded in bytes (the oldest go first) and
// in time, so answers of pages that went away do not pile up. Any thread.
#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::host {

class AnswerParcels {
 public:
  using Clock = std::chrono::steady_clock;

  AnswerParcels(std::size_t max_bytes, Clock::duration lifetime);

  // Keeps `payload` for `page`; answers the token the page fetches it by.
  std::string put(std::string page, std::string payload);
  // The payload kept for `page` under `token`, removed; nothing when there
  // is none (unknown, another page's, taken, or dropped).
  std::optional<std::string> take(std::string_view page, std::string_view token);

 private:
  struct Parcel {
    std::string page;
    std::string payload;
    Clock::time_point expires;
  };
  void drop_stale_locked(std::size_t room_needed);

  const std::size_t max_bytes_;
  const Clock::duration lifetime_;
  std::mutex mutex_;
  std::map<std::string, Parcel, std::less<>> parcels_;
  std::deque<std::string> order_;  // tokens, oldest first (taken ones linger)
  std::size_t bytes_ = 0;
};

}  // namespace sorvane::host
