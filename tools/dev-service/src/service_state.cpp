/*
 * Issues ids from a counter and finds records by scanning their lists. A miss gives nullptr.
 */
#include "dev_service/service_state.h"

#include <algorithm>

namespace sorvane::devservice {

std::string ServiceState::issue_id() { return std::to_string(next_id++); }

namespace {
// The pointer refers to the element inside the list, not to a copy, so use it within the same
// locked call: adding or removing records may invalidate it.
template <class Records, class Pred>
auto* find_in(Records& records, Pred pred) {
  auto it = std::find_if(records.begin(), records.end(), pred);
  return it == records.end() ? nullptr : &*it;
}
}  // namespace

CustomerRecord* ServiceState::find_customer(const std::string& id) {
  return find_in(customers, [&](const CustomerRecord& c) { return c.id == id; });
}

UserAccount* ServiceState::find_user_by_email(const std::string& email) {
  return find_in(users, [&](const UserAccount& u) { return u.email == email; });
}

UserAccount* ServiceState::find_user(const std::string& id) {
  return find_in(users, [&](const UserAccount& u) { return u.id == id; });
}

Dropzone* ServiceState::find_dropzone(const std::string& id) {
  return find_in(dropzones, [&](const Dropzone& d) { return d.id == id; });
}

}  // namespace sorvane::devservice
