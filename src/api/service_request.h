#pragma once
// One request to the backend service, built step by step and sent once:
//
//   auto reply = with_auth(api.request("PATCH", "/api/customers/" + *segment)
//                              .json_body(body), auth_token)
//                    .send();
//
// A request is sent only to an https:// address, or to an http:// address
// of a loopback host (the local development service); anything else is
// refused before a byte is sent. TLS certificates are always verified, only
// HTTP(S) is spoken, and a redirect to another host, port or scheme never
// carries the Authorization header.
#include "api/http_reply.h"
#include "common/expected.h"
#include "shell/http_client.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::api {

// Why no reply arrived. The description always contains "network error" or
// "timeout", the words the interface looks for to show a connection problem,
// and never the request's address or headers (they may hold a QR code or
// the sign-in token).
struct TransportFailure {
  std::string description;
};

class ServiceRequest {
 public:
  ServiceRequest(shell::HttpClient client, std::string method, std::string url);

  // Attaches `json` as the body, with the content type application/json.
  ServiceRequest& json_body(std::string json) &;
  ServiceRequest&& json_body(std::string json) &&;

  // Sends the request once, on the calling thread, and reads the whole reply.
  common::Expected<HttpReply, TransportFailure> send() const;

  const std::string& url() const { return url_; }

 private:
  friend ServiceRequest with_auth(ServiceRequest request, const std::optional<std::string>& token);

  shell::HttpClient client_;
  std::string method_;
  std::string url_;
  std::vector<std::string> headers_;
  std::optional<std::string> body_;
  // Set when the request must not be sent; send() then fails with it.
  std::optional<std::string> refusal_;
};

// The request with "Authorization: Bearer {token}" when `token` is present
// and not empty (sent exactly as given, blanks included), unchanged
// otherwise. A token holding a control character cannot be a header value:
// the request is then marked so that send() fails before anything is sent.
ServiceRequest with_auth(ServiceRequest request, const std::optional<std::string>& token);

}  // namespace sorvane::api
