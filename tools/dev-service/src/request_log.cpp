/*
 * Turns a received request into a JSON entry and appends it to the list in the shared state, which
 * callers reach under the store's lock.
 */
#include "request_log.h"

#include "http_reply.h"

namespace sorvane::devservice {

Json request_log_entry(const httplib::Request& req, const std::string& scheme) {
  Json headers = Json::array();
  for (const auto& [name, value] : req.headers) {
    // httplib adds these about the peer; they were not sent by the client.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT") continue;
    headers.push_back(Json::array({name, value}));
  }
  // The size comes from the whole body: 100000 bytes are logged as their first 65536, with
  // "body_size" still 100000.
  return Json{
      {"time", utc_now_rfc3339()},
      {"scheme", scheme},
      {"method", req.method},
      {"target", req.target},
      {"path", req.path},
      {"headers", headers},
      {"body", req.body.substr(0, kLoggedBodyLimit)},
      {"body_size", req.body.size()},
  };
}

void append_request(ServiceState& state, Json entry) {
  if (state.requests.size() >= kLoggedRequestLimit) state.requests.erase(state.requests.begin());
  state.requests.push_back(std::move(entry));
}

}  // namespace sorvane::devservice
