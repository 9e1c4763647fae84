#pragma once
// The texts most service commands answer when no reply arrived or the reply
// could not be read.
#include "api/service_request.h"
#include "common/json_read_error.h"

#include <string>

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

}  // namespace sorvane::api
