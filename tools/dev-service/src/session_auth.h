#pragma once
// Bearer tokens: which user a request comes from, and handlers that answer
// 401 before doing anything for a request without a valid token.
#include "http_reply.h"
#include "route_context.h"
#include "router.h"

#include <httplib.h>

#include <functional>
#include <optional>
#include <string>

namespace sorvane::devservice {

// The token of an "Authorization: Bearer <token>" header.
std::optional<std::string> bearer_token(const httplib::Request& req);
// The signed-in user of the request, or nullptr.
UserAccount* user_for_request(ServiceState& state, const httplib::Request& req);
Reply unauthorized();
// Signs `user` in: a new token, remembered for the user.
std::string open_session(ServiceState& state, const UserAccount& user);
// The user record the interface keeps, with the dropzone's settings.
Json user_json(ServiceState& state, const UserAccount& user);

using UserHandler = std::function<Reply(ServiceState&, UserAccount&, const httplib::Request&)>;
using StateHandler = std::function<Reply(ServiceState&, const httplib::Request&)>;

// Runs `fn` under the state lock for a signed-in user; 401 otherwise.
Handler signed_in(RouteContext& ctx, UserHandler fn);
using ContextUserHandler = Reply (*)(RouteContext&, ServiceState&, UserAccount&, const httplib::Request&);
Handler signed_in(RouteContext& ctx, ContextUserHandler fn);
// Runs `fn` under the state lock, for anyone.
Handler open_to_all(RouteContext& ctx, StateHandler fn);

}  // namespace sorvane::devservice
