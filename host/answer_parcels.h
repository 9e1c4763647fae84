#pragma once
// Answers too large to travel in a page's event stream, kept aside until
// their page fetches them once. Bounded in bytes together with the large
// answers still being built: an answer waits for room (pages fetching theirs,
// kept ones expiring) rather than pushing out another page's, so none is lost
// because others were large. Bounded in time too, so answers of pages that
// went away do not pile up. Any thread.
#include "common/byte_gate.h"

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

  // Room for `bytes` of an answer about to be built, beside every large
  // answer built or kept; waits for it. Held until the ticket goes.
  common::ByteGate::Ticket make_room(std::size_t bytes);
  // Keeps `payload` for `page` once there is room for it; answers the token
  // the page fetches it by.
  std::string put(std::string page, std::string payload);
  // The payload kept for `page` under `token`, removed; nothing when there
  // is none (unknown, another page's, taken, or expired).
  std::optional<std::string> take(std::string_view page, std::string_view token);
  // Ends every wait for room (the server is stopping).
  void close() { room_.close(); }

  // The most bytes built and kept at once.
  std::size_t peak_bytes() const { return room_.peak(); }

 private:
  struct Parcel {
    std::string page;
    std::string payload;
    Clock::time_point expires;
    common::ByteGate::Ticket room;
  };
  common::ByteGate::Ticket wait_for_room(std::size_t bytes, common::ByteGate::Turn turn);
  void drop_expired();

  const Clock::duration lifetime_;
  // Before the parcels: their tickets go back to it.
  common::ByteGate room_;
  std::mutex mutex_;
  std::map<std::string, Parcel, std::less<>> parcels_;
  std::deque<std::string> order_;  // tokens, oldest first (taken ones linger)
};

}  // namespace sorvane::host
