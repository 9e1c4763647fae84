#include "answer_parcels.h"

#include "access_guard.h"

#include <algorithm>

namespace sorvane::host {

AnswerParcels::AnswerParcels(std::size_t max_bytes, Clock::duration lifetime)
    : lifetime_(lifetime), room_(max_bytes) {}

common::ByteGate::Ticket AnswerParcels::make_room(std::size_t bytes) {
  return wait_for_room(bytes, common::ByteGate::Turn::kInLine);
}

common::ByteGate::Ticket AnswerParcels::wait_for_room(std::size_t bytes, common::ByteGate::Turn turn) {
  // While it waits, answers whose page never came for them make room.
  const auto check_every = std::min<Clock::duration>(lifetime_, std::chrono::seconds(1));
  return room_.enter(bytes, turn, [this] { drop_expired(); }, check_every);
}

std::string AnswerParcels::put(std::string page, std::string payload) {
  drop_expired();
  // An answer already built goes before one not yet begun: otherwise every
  // read would run while the answers made wait, all of them in memory.
  common::ByteGate::Ticket room = wait_for_room(payload.size(), common::ByteGate::Turn::kAheadOfLine);
  // As unguessable as the session secret: the token alone names the parcel.
  std::string token = make_session_secret();
  std::lock_guard lock(mutex_);
  order_.push_back(token);
  parcels_.emplace(token, Parcel{std::move(page), std::move(payload), Clock::now() + lifetime_, std::move(room)});
  return token;
}

std::optional<std::string> AnswerParcels::take(std::string_view page, std::string_view token) {
  drop_expired();
  std::lock_guard lock(mutex_);
  const auto found = parcels_.find(token);
  if (found == parcels_.end() || found->second.page != page) return std::nullopt;
  std::string payload = std::move(found->second.payload);
  parcels_.erase(found);
  return payload;
}

void AnswerParcels::drop_expired() {
  const auto now = Clock::now();
  std::lock_guard lock(mutex_);
  while (!order_.empty()) {
    const auto found = parcels_.find(order_.front());
    if (found != parcels_.end()) {
      if (found->second.expires > now) break;
      parcels_.erase(found);
    }
    order_.pop_front();
  }
}

}  // namespace sorvane::host
