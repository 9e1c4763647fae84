// Edit sessions: save, load, list and delete, passed through. Which session
// is current for a customer is the service's decision alone.
#include "api/record_forwarding.h"
#include "api/service_records.h"
#include "api/url_encoding.h"

namespace sorvane::api {

// `data` goes through forwarded_body rather than a typed record, so no field of the session is
// named here. The braces give `forward` the payload's key, its form and the fallback failure text.
CommandResult<RecordJson> save_edit_session(const ApiConnection& api, const RecordJson& data,
                                            const std::optional<std::string>& auth_token) {
  // Always a POST to the collection: the service files it under its customer.
  return forward(with_auth(api.request("POST", "/api/edit_sessions").json_body(forwarded_body(data)), auth_token),
                 {"edit_session", PayloadForm::kValue, "Failed to save edit session"});
}

// The id is the customer's, not the session's: the path asks for the session by its owner.
CommandResult<RecordJson> load_edit_session(const ApiConnection& api, const std::string& customer_id,
                                            const std::optional<std::string>& auth_token) {
  // The id is checked before it joins the path; a refused one answers its error without a request.
  auto segment = id_segment(customer_id, "customer id");
  if (!segment) return common::unexpected(std::move(segment).error());
  return forward(with_auth(api.request("GET", "/api/edit_sessions/by_customer/" + *segment), auth_token),
                 {"edit_session", PayloadForm::kValue, "Failed to load edit session"});
}

// Takes no id, so there is no segment to check. The payload key is the plural "edit_sessions" and
// its form a list, unlike the single value of save and load.
CommandResult<RecordJson> list_edit_sessions(const ApiConnection& api,
                                             const std::optional<std::string>& auth_token) {
  return forward(with_auth(api.request("GET", "/api/edit_sessions"), auth_token),
                 {"edit_sessions", PayloadForm::kList, "Failed to list edit sessions"});
}

// Deletes by the session's own id, whereas load_edit_session goes by customer. forward_delete is
// given no payload key or form, just the fallback text.
CommandResult<RecordJson> delete_edit_session(const ApiConnection& api, const std::string& session_id,
                                              const std::optional<std::string>& auth_token) {
  auto segment = id_segment(session_id, "session id");
  if (!segment) return common::unexpected(std::move(segment).error());
  return forward_delete(with_auth(api.request("DELETE", "/api/edit_sessions/" + *segment), auth_token),
                        "Failed to delete edit session");
}

}  // namespace sorvane::api
