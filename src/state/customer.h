#pragma once
// A customer of the day as the backend service holds it. Read from service
// replies, written back to the interface exactly as read.
#include "common/json_fields.h"

#include <optional>
#include <string>
#include <type_traits>

namespace sorvane::state {

struct Customer {
  std::string id;
  std::string name;
  std::string email;  // empty when the service has none
  std::optional<std::string> phone;
  std::string jump_date;  // local calendar date, year-month-day
  std::optional<std::string> jump_time;
  std::string qr_code;       // matched whole against scanned codes
  std::string video_status;  // "pending", "editing", "ready", "delivered"
  std::optional<std::string> video_url;
  std::optional<std::string> social_video_url;
  std::optional<std::string> dropzone_name;
  std::optional<std::string> dropzone_logo_url;

  bool operator==(const Customer&) const = default;
};

// The service leaves some texts out or null; they read as empty so callers
// need not tell the three apart.
constexpr auto json_record_of(std::type_identity<Customer>) {
  using namespace common;
  return json_record("Customer",
                     required_field("id", &Customer::id),
                     required_field("name", &Customer::name),
                     text_or_empty_field("email", &Customer::email),
                     optional_field("phone", &Customer::phone),
                     text_or_empty_field("jump_date", &Customer::jump_date),
                     optional_field("jump_time", &Customer::jump_time),
                     text_or_empty_field("qr_code", &Customer::qr_code),
                     text_or_empty_field("video_status", &Customer::video_status),
                     optional_field("video_url", &Customer::video_url),
                     optional_field("social_video_url", &Customer::social_video_url),
                     optional_field("dropzone_name", &Customer::dropzone_name),
                     optional_field("dropzone_logo_url", &Customer::dropzone_logo_url));
}

}  // namespace sorvane::state
