#pragma once
// The texts most service commands answer when no reply arrived or the reply
// could not be read.
#include "api/api_error_message.h"
#include "api/http_reply.h"
#include "api/service_request.h"
#include "common/json_read_error.h"
#include "common/white_space.h"

#include <optional>
#include <string>
#include <string_view>

namespace sorvane::api {

// "Network error: {description}"
inline std::string network_error_text(const TransportFailure& failure) {
  return "Network error: " + failure.description;
}

// "Failed to parse response: {description}"
inline std::string parse_error_text(std::string_view description) {
  return "Failed to parse response: " + std::string(description);
}
inline std::string parse_error_text(const common::JsonReadError& error) { return parse_error_text(error.text()); }

// A refusal that came without a body (a proxy's 414, a bare 503) has no JSON
// to read, so a parse error would mislead: "Server answered {status} with an
// empty body". Nothing for a 2xx reply, a body that was cut off or one with
// content; those keep their own texts.
inline std::optional<std::string> bodiless_refusal_text(const HttpReply& reply, std::string_view body) {
  if (reply.is_success() || reply.body_failure || !common::is_blank(body)) return std::nullopt;
  return "Server answered " + status_text(reply.status) + " with an empty body";
}

}  // namespace sorvane::api
