/*
 * Turns a stored customer record into the JSON object that replies carry, and holds the checks
 * that a record's fields and ownership must pass. The view decides whether contact details and
 * video links are filled in or sent as null, while the dropzone's name and logo are looked up in
 * the shared state through the customer's dropzone id. Route handlers fetch the record by id and
 * dropzone, change it if asked, and then have it rendered here.
 */
#include "customer_json.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace sorvane::devservice {
namespace {
// Blank text becomes null, so a client tests for one value when a field is missing.
Json optional_text(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }
}  // namespace

Json customer_json(ServiceState& state, const CustomerRecord& customer, CustomerView view) {
  const bool full = view == CustomerView::full;
  const Dropzone* dropzone = state.find_dropzone(customer.dropzone_id);
  Json logo = nullptr;
  // The key is tested first because the settings are reached through a const pointer, where
  // indexing a missing key is not allowed.
  if (dropzone && dropzone->settings.contains("logo_url")) logo = dropzone->settings["logo_url"];
  return Json{
      {"id", customer.id},
      {"name", customer.name},
      {"email", full ? optional_text(customer.email) : Json(nullptr)},
      {"phone", full ? optional_text(customer.phone) : Json(nullptr)},
      {"jump_date", optional_text(customer.jump_date)},
      {"jump_time", optional_text(customer.jump_time)},
      {"qr_code", optional_text(customer.qr_code)},
      {"video_status", customer.video_status},
      {"video_url", full ? optional_text(customer.video_url) : Json(nullptr)},
      {"social_video_url", full ? optional_text(customer.social_video_url) : Json(nullptr)},
      {"dropzone_name", dropzone ? Json(dropzone->name) : Json(nullptr)},
      {"dropzone_logo_url", logo},
  };
}

bool is_valid_date(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    // The cast is needed because isdigit is undefined for a negative char, such as a byte of UTF-8
    // text.
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  // Both parts are known to be two digits by now, so stoi cannot throw.
  const int month = std::stoi(text.substr(5, 2));
  const int day = std::stoi(text.substr(8, 2));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool is_known_video_status(const std::string& status) {
  static constexpr std::array<std::string_view, 6> kStatuses = {
      "pending", "editing", "rendering", "ready", "uploaded", "delivered"};
  return std::find(kStatuses.begin(), kStatuses.end(), status) != kStatuses.end();
}

CustomerRecord* customer_of_dropzone(ServiceState& state, const std::string& id,
                                     const std::string& dropzone_id) {
  // A customer of another dropzone gives the same nullptr as an unknown id, so callers answer 404
  // for both.
  CustomerRecord* customer = state.find_customer(id);
  return customer && customer->dropzone_id == dropzone_id ? customer : nullptr;
}

}  // namespace sorvane::devservice
