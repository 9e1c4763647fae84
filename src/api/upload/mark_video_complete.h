/*
 * Holds the shape of the service's reply, the flatter shape handed to the caller, and the field
 * tables that tie both to JSON. The json_record_of overloads differ only in their type_identity
 * tag, so generic code can pick a table from the type alone. A reply is read as
 * VideoCompleteResponse and then moved into a MarkVideoCompleteResult, where the nested delivery
 * error has become one string.
 */
#pragma once
// The delivery request: tells the service the customer's video (and reel
// and posters) are uploaded, which enqueues the customer's e-mail; answers
// the delivery state the service reports.
#include "api/api_connection.h"
#include "api/api_response.h"
#include "common/expected.h"
#include "common/json_fields.h"
#include "state/customer.h"

#include <optional>
#include <string>
#include <type_traits>

namespace sorvane::api::upload {

// Both fields are optional, so an error object with only one of them, or neither, can still be
// held; delivery_error_summary decides whether it yields any text.
struct DeliveryErrorResponse {
  std::optional<std::string> type;
  std::optional<std::string> message;
};

struct VideoCompleteResponse {
  static constexpr ReplyBody kReplyBody = ReplyBody::kText;
  state::Customer customer;
  bool notification_enqueued = false;
  std::optional<std::string> delivery_state;
  bool retryable = false;
  std::optional<DeliveryErrorResponse> delivery_error;
};

struct MarkVideoCompleteResult {
  state::Customer customer;
  bool notification_enqueued = false;
  std::optional<std::string> delivery_state;
  bool retryable = false;
  std::optional<std::string> delivery_error;  // a short summary for the operator
};

constexpr auto json_record_of(std::type_identity<DeliveryErrorResponse>) {
  using namespace common;
  return json_record("DeliveryErrorResponse", optional_field("type", &DeliveryErrorResponse::type),
                     optional_field("message", &DeliveryErrorResponse::message));
}

// Only customer is required. The two flags are defaulted, so a reply may leave them out and they
// stay false.
constexpr auto json_record_of(std::type_identity<VideoCompleteResponse>) {
  using namespace common;
  using R = VideoCompleteResponse;
  return json_record("VideoCompleteResponse", required_field("customer", &R::customer),
                     defaulted_field("notification_enqueued", &R::notification_enqueued),
                     optional_field("delivery_state", &R::delivery_state),
                     defaulted_field("retryable", &R::retryable),
                     optional_field("delivery_error", &R::delivery_error));
}

constexpr auto json_record_of(std::type_identity<MarkVideoCompleteResult>) {
  using namespace common;
  using R = MarkVideoCompleteResult;
  return json_record("MarkVideoCompleteResult", required_field("customer", &R::customer),
                     required_field("notification_enqueued", &R::notification_enqueued),
                     optional_field("delivery_state", &R::delivery_state),
                     required_field("retryable", &R::retryable),
                     optional_field("delivery_error", &R::delivery_error));
}

// "{type}: {message}" (both trimmed), the message alone without a type, and
// nothing without a message.
std::optional<std::string> delivery_error_summary(const std::optional<DeliveryErrorResponse>& error);

// A returned value does not prove that the e-mail was enqueued: it also covers an upload that was
// saved while its notification failed and can be retried. Check notification_enqueued and
// delivery_state. The error side is text ready to show.
common::Expected<MarkVideoCompleteResult, std::string> mark_video_complete(
    const ApiConnection& api, const std::string& customer_id, const std::string& video_url,
    const std::optional<std::string>& auth_token, const std::optional<std::string>& social_video_url,
    const std::optional<bool>& force_notify, const std::optional<std::string>& thumbnail_url,
    const std::optional<std::string>& email_thumbnail_url);

}  // namespace sorvane::api::upload
