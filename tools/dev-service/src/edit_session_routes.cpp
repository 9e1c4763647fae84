// Edit sessions: one per customer, replaced by every save.
#include "json_records.h"
#include "routes.h"
#include "session_auth.h"

#include <algorithm>

namespace sorvane::devservice {
namespace {

// Customer and dropzone must both match, so equal customer ids in two dropzones stay apart. The
// pointer leads into state.edit_sessions and should not be kept once a record is added or removed.
Json* session_of_customer(ServiceState& state, const std::string& customer_id, const std::string& dropzone_id) {
  auto it = std::find_if(state.edit_sessions.begin(), state.edit_sessions.end(), [&](const Json& s) {
    return s.value("customer_id", "") == customer_id && s.value("dropzone_id", "") == dropzone_id;
  });
  return it == state.edit_sessions.end() ? nullptr : &*it;
}

// Customer ids arrive as texts; a number is taken as its decimal text.
std::string customer_id_of(const Json& body) {
  auto it = body.find("customer_id");
  if (it == body.end()) return {};
  if (it->is_string()) return trimmed(it->get<std::string>());
  // The number 42 and the text "42" thus name the same customer. A fraction, null or a missing
  // field gives an empty text, which the save refuses.
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return {};
}

Reply save_session(ServiceState& state, UserAccount& user, const httplib::Request& req) {
  const auto body = json_object_body(req);
  if (!body) return failure(422, "Edit session data must be a JSON object");
  const std::string customer_id = customer_id_of(*body);
  if (customer_id.empty()) return failure(422, "Customer can't be blank");
  // The dropzone is the signed-in user's, so a save cannot reach a session that belongs to another
  // one.
  Json* session = session_of_customer(state, customer_id, user.dropzone_id);
  int status = 200;
  if (!session) {
    // A first save adds a record with the service's own fields and answers 201; a later one finds
    // that record and answers 200. The pointer is taken after the insertion, when the record is in
    // its place.
    state.edit_sessions.push_back({{"id", state.issue_id()}, {"dropzone_id", user.dropzone_id},
                                   {"created_at", utc_now_rfc3339()}});
    session = &state.edit_sessions.back();
    status = 201;
  }
  // The customer id is written after this merge, so it ends up as text even when the body sent a
  // number. The search above compares it with text and relies on that.
  merge_client_fields(*session, *body);
  (*session)["customer_id"] = customer_id;
  return {status, success_with({{"edit_session", *session}})};
}

}  // namespace

void install_edit_session_routes(Router& router, RouteContext& ctx) {
  router.add("POST", "/api/edit_sessions", signed_in(ctx, save_session));
  router.add("GET", "/api/edit_sessions",
             signed_in(ctx, [](ServiceState& state, UserAccount& user, const httplib::Request&) {
               Json sessions = Json::array();
               for (const Json& s : state.edit_sessions) {
                 // The list holds the sessions of all dropzones together, so each one is checked
                 // before it is returned.
                 if (s.value("dropzone_id", "") == user.dropzone_id) sessions.push_back(s);
               }
               return Reply{200, success_with({{"edit_sessions", sessions}})};
             }));
  // A customer without a saved edit is not an error: there is nothing to restore.
  router.add("GET", "/api/edit_sessions/by_customer/([^/]+)",
             signed_in(ctx, [](ServiceState& state, UserAccount& user, const httplib::Request& req) {
               // The path carries the customer's id here, whereas the delete route below takes the
               // id of the session itself.
               const Json* session = session_of_customer(state, req.matches[1], user.dropzone_id);
               return Reply{200, success_with({{"edit_session", session ? *session : Json(nullptr)}})};
             }));
  router.add("DELETE", "/api/edit_sessions/([^/]+)",
             signed_in(ctx, [](ServiceState& state, UserAccount& user, const httplib::Request& req) {
               // The dropzone is passed along with the id, and a false result becomes a 404.
               if (!erase_json_record(state.edit_sessions, req.matches[1], user.dropzone_id)) {
                 return failure(404, "Edit session not found");
               }
               // A 204 reply has no content, hence the null body.
               return Reply{204, nullptr};
             }));
}

}  // namespace sorvane::devservice
