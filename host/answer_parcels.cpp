#include "answer_parcels.h"

#include "access_guard.h"

namespace sorvane::host {

AnswerParcels::AnswerParcels(std::size_t max_bytes, Clock::duration lifetime)
    : max_bytes_(max_bytes), lifetime_(lifetime) {}

std::string AnswerParcels::put(std::string page, std::string payload) {
  // As unguessable as the session secret: the token alone names the parcel.
  std::string token = make_session_secret();
  std::lock_guard lock(mutex_);
  drop_stale_locked(payload.size());
  bytes_ += payload.size();
  order_.push_back(token);
  parcels_.emplace(token, Parcel{std::move(page), std::move(payload), Clock::now() + lifetime_});
  return token;
}

std::optional<std::string> AnswerParcels::take(std::string_view page, std::string_view token) {
  std::lock_guard lock(mutex_);
  drop_stale_locked(0);
  const auto found = parcels_.find(token);
  if (found == parcels_.end() || found->second.page != page) return std::nullopt;
  std::string payload = std::move(found->second.payload);
  bytes_ -= payload.size();
  parcels_.erase(found);
  return payload;
}

void AnswerParcels::drop_stale_locked(std::size_t room_needed) {
  const auto now = Clock::now();
  while (!order_.empty()) {
    const auto found = parcels_.find(order_.front());
    if (found != parcels_.end()) {
      const bool stale = found->second.expires <= now || bytes_ + room_needed > max_bytes_;
      if (!stale) break;
      bytes_ -= found->second.payload.size();
      parcels_.erase(found);
    }
    order_.pop_front();
  }
}

}  // namespace sorvane::host
