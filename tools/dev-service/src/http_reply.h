#pragma once
// How the service answers: the JSON envelope ({"success", "error" or
// "errors", payload keys beside them}), request bodies read as JSON, and the
// time stamps its records carry.
#include "dev_service/service_state.h"

#include <httplib.h>

#include <optional>
#include <string>
#include <vector>

namespace sorvane::devservice {

// A status and a JSON body, made under the state lock and sent after it.
struct Reply {
  int status = 200;
  Json body;
};

void send_json(httplib::Response& res, int status, const Json& body);
void send(httplib::Response& res, const Reply& reply);

// {"success": true} followed by the payload's keys.
Json success_with(Json payload = Json::object());
Reply failure(int status, const std::string& error);
Reply failures(int status, const std::vector<std::string>& errors);

// The body as a JSON object; nothing when it is not one.
std::optional<Json> json_object_body(const httplib::Request& req);
// The text at `key` of a JSON object, or nothing when absent or not a text.
std::optional<std::string> text_field(const Json& object, const char* key);
std::string trimmed(const std::string& text);

std::string utc_now_rfc3339();
// Today's date on this computer's calendar, year-month-day.
std::string local_date_today();

}  // namespace sorvane::devservice
