// Support reports. Reports may come from someone not signed in; a token that
// is given must still be valid.
#include "routes.h"
#include "session_auth.h"

namespace sorvane::devservice {
namespace {

// Screenshots are kept as names, types and sizes, not their bytes.
Json screenshot_summary(const Json& screenshots) {
  Json summary = Json::array();
  // Anything but a list counts as no screenshots, and entries that are not objects are skipped, so
  // neither causes a refusal.
  if (!screenshots.is_array()) return summary;
  for (const Json& shot : screenshots) {
    if (!shot.is_object()) continue;
    // The size counts base64 characters, not image bytes: an image of 300 bytes shows as 400.
    summary.push_back({{"filename", shot.value("filename", "")},
                       {"content_type", shot.value("content_type", "")},
                       {"base64_size", shot.value("content_base64", "").size()}});
  }
  return summary;
}

Reply receive_report(ServiceState& state, const httplib::Request& req) {
  UserAccount* user = user_for_request(state, req);
  // Without a bearer token the report is accepted with a null user_id; a token that leads to no
  // user is refused.
  if (bearer_token(req) && !user) return unauthorized();
  const auto body = json_object_body(req);
  if (!body) return failure(400, "Request body must be a JSON object");
  if (trimmed(text_field(*body, "description").value_or("")).empty()) {
    return failure(422, "Description can't be blank");
  }
  // Issued after all the checks, so a refused report uses up no id.
  const std::string id = state.issue_id();
  // Just the length of the log tail is kept, with null when none was given.
  const auto logs = text_field(*body, "include_logs_tail");
  state.support_reports.push_back({
      {"id", id},
      {"received_at", utc_now_rfc3339()},
      {"user_id", user ? Json(user->id) : Json(nullptr)},
      {"description", body->value("description", "")},
      {"user_name", body->value("user_name", Json(nullptr))},
      {"customer_name", body->value("customer_name", Json(nullptr))},
      {"app_version", body->value("app_version", Json(nullptr))},
      {"platform", body->value("platform", Json(nullptr))},
      {"logs_tail_size", logs ? Json(logs->size()) : Json(nullptr)},
      {"screenshots", screenshot_summary(body->value("screenshots", Json::array()))},
  });
  return {201, success_with({{"id", id}})};
}

}  // namespace

void install_support_routes(Router& router, RouteContext& ctx) {
  // open_to_all holds the state lock around the whole handler, which is why it can issue an id and
  // append without locking.
  router.add("POST", "/api/support_reports", open_to_all(ctx, receive_report));
}

}  // namespace sorvane::devservice
