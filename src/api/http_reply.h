#pragma once
// What the service answered to one request: its status, its whole body and
// the body's media type, and whether the body arrived whole.
#include <optional>
#include <string>

namespace sorvane::api {

struct HttpReply {
  long status = 0;
  std::string body;          // the raw bytes received
  std::string content_type;  // the Content-Type header; empty without one
  // Set when the status arrived but the body could not be read to its end
  // (connection lost, time-out); the description names the cause.
  std::optional<std::string> body_failure;

  bool is_success() const { return status >= 200 && status <= 299; }

  // The body as text: decoded with the charset the Content-Type names (UTF-8
  // without one, or for a charset this system does not know), malformed
  // sequences replaced by U+FFFD. Empty when the body could not be read.
  std::string text() const;
};

}  // namespace sorvane::api
