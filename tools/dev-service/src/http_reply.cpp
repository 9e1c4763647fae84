/*
 * Builds and sends the JSON answers, reads JSON request bodies and formats the current time.
 * Failures are made as plain Reply values, which send later writes to the response.
 */
#include "http_reply.h"

#include <ctime>

namespace sorvane::devservice {

void send_json(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  // Bytes that are not valid UTF-8 are replaced in the output; by default dump would throw on
  // them.
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void send(httplib::Response& res, const Reply& reply) {
  if (reply.status == 204) {
    res.status = 204;
    return;
  }
  send_json(res, reply.status, reply.body);
}

Json success_with(Json payload) {
  Json body = {{"success", true}};
  // Payload keys are written last, so a payload with its own "success" key overrides the true set
  // above.
  for (auto& [key, value] : payload.items()) body[key] = value;
  return body;
}

Reply failure(int status, const std::string& error) {
  return {status, Json{{"success", false}, {"error", error}}};
}

Reply failures(int status, const std::vector<std::string>& errors) {
  return {status, Json{{"success", false}, {"errors", errors}}};
}

std::optional<Json> json_object_body(const httplib::Request& req) {
  // With exceptions off, a failed parse gives a discarded value, which is not an object, so the
  // one check below covers both broken JSON and lists or plain values.
  Json body = Json::parse(req.body, nullptr, /*allow_exceptions=*/false);
  if (!body.is_object()) return std::nullopt;
  return body;
}

std::optional<std::string> text_field(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

namespace {
std::string format_time(const char* format, bool utc) {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  if (utc) {
    gmtime_r(&now, &parts);
  } else {
    localtime_r(&now, &parts);
  }
  char buffer[64];
  std::strftime(buffer, sizeof buffer, format, &parts);
  return buffer;
}
}  // namespace

std::string utc_now_rfc3339() { return format_time("%Y-%m-%dT%H:%M:%SZ", true); }

std::string local_date_today() { return format_time("%Y-%m-%d", false); }

}  // namespace sorvane::devservice
