#pragma once
// The service's response envelope `ApiResponse`: "success", "error",
// "errors", and the fields of a payload record T at the same level.
//
//   auto envelope = read_api_response<CustomerResponse>(reply);
//   if (!envelope) -> "Failed to parse response: " + envelope.error().text()
//   if (!envelope->success) -> refusal_text(*envelope, ...)
//   if (!envelope->data) -> diagnose_missing_data<CustomerResponse>(action, body)
//
// A payload record declares how its reply body is handed to the reader:
// `static constexpr ReplyBody kReplyBody = ReplyBody::kText;` (decoded by
// the reply's charset, malformed bytes replaced; for commands that quote
// the body) or `ReplyBody::kBytes` (raw; malformed UTF-8 in a string is a
// reading failure).
#include "api/api_error_message.h"
#include "api/http_reply.h"
#include "common/expected.h"
#include "common/json_node.h"
#include "common/json_read_error.h"
#include "common/json_reader.h"

#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::api {

enum class ReplyBody { kText, kBytes };

// The envelope's own members, and every other member kept in order (repeats
// included) as one object node for the payload record.
struct Envelope {
  bool success = false;  // false unless the reply says true
  std::optional<std::string> error;
  std::optional<std::vector<std::string>> errors;
  common::JsonNode payload;
};

// Reads the envelope from a whole reply body. Fails only for a body that is
// not one JSON object, an ill-typed or repeated "success", "error" or
// "errors", or anything but white space after the object.
common::Expected<Envelope, common::JsonReadError> read_envelope(std::string_view body);

template <typename T>
struct ApiResponse {
  bool success = false;
  std::optional<std::string> error;
  std::optional<std::vector<std::string>> errors;
  std::optional<T> data;  // absent when T cannot be built from the payload
};

template <typename T>
common::Expected<ApiResponse<T>, common::JsonReadError> read_api_response(std::string_view body) {
  auto envelope = read_envelope(body);
  if (!envelope) return common::unexpected(std::move(envelope).error());
  ApiResponse<T> response{envelope->success, std::move(envelope->error), std::move(envelope->errors), std::nullopt};
  // A payload that cannot be built is absent, never an error: the command
  // decides what a success without payload means.
  if (auto data = common::read_json<T>(envelope->payload)) response.data = std::move(*data);
  return response;
}

// The reply's body in T's form (text or bytes).
template <typename T>
std::string reply_body_for(const HttpReply& reply) {
  if constexpr (T::kReplyBody == ReplyBody::kText) {
    return reply.text();
  } else {
    return reply.body_failure ? std::string() : reply.body;
  }
}

// Why a reply said success without a payload: the body read again as T
// alone. Always one of two texts naming `action`, quoting the body's excerpt.
template <typename T>
std::string diagnose_missing_data(std::string_view action, std::string_view body) {
  auto alone = common::read_json_text<T>(body);
  if (!alone) {
    return fmt::format("Failed to {} — server returned success but the payload could not be read: {}. Raw body: {}",
                       action, alone.error().text(), body_excerpt(body));
  }
  return fmt::format(
      "Failed to {} — server returned success but the expected payload was missing from the response. Raw body: {}",
      action, body_excerpt(body));
}

// Whether a refusal text falls back on the envelope's `errors`.
enum class UseErrors { kNo, kYes };

// The service's own words for a refusal: `error` when present (even empty),
// else `errors` joined with ", " when asked for and present, else `fallback`.
template <typename T>
std::string refusal_text(const ApiResponse<T>& response, UseErrors use_errors, std::string_view fallback) {
  if (response.error) return *response.error;
  if (use_errors == UseErrors::kYes && response.errors) return fmt::format("{}", fmt::join(*response.errors, ", "));
  return std::string(fallback);
}

}  // namespace sorvane::api
