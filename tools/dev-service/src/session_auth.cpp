/*
 * Maps a request's token to a user id through the sessions in the state, then to the user record.
 * The wrappers turn functions returning a Reply into route handlers that run them under the state
 * lock.
 */
#include "session_auth.h"

#include "crypto.h"

namespace sorvane::devservice {

std::optional<std::string> bearer_token(const httplib::Request& req) {
  const std::string header = req.get_header_value("Authorization");
  constexpr std::string_view kScheme = "Bearer ";
  // A missing header reads as empty and fails this comparison, as does any other scheme.
  if (header.compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
  return header.substr(kScheme.size());
}

UserAccount* user_for_request(ServiceState& state, const httplib::Request& req) {
  const auto token = bearer_token(req);
  if (!token) return nullptr;
  const auto session = state.sessions.find(*token);
  // A session whose user no longer exists also gives nullptr, hence a 401.
  return session == state.sessions.end() ? nullptr : state.find_user(session->second);
}

Reply unauthorized() { return failure(401, "Unauthorized"); }

std::string open_session(ServiceState& state, const UserAccount& user) {
  std::string token = random_hex(32);
  state.sessions[token] = user.id;
  return token;
}

Json user_json(ServiceState& state, const UserAccount& user) {
  const Dropzone* dropzone = state.find_dropzone(user.dropzone_id);
  return Json{
      {"id", user.id},
      {"email", user.email},
      {"name", user.name},
      {"role", user.role},
      {"dropzone_id", user.dropzone_id},
      {"dropzone_name", dropzone ? Json(dropzone->name) : Json(nullptr)},
      {"dropzone", dropzone ? dropzone->settings : Json(nullptr)},
  };
}

Handler signed_in(RouteContext& ctx, UserHandler fn) {
  return [&ctx, fn = std::move(fn)](const httplib::Request& req, httplib::Response& res) {
    // `fn` must not use ctx.store itself, because the mutex is not recursive. The reply is sent
    // after the lock is released.
    send(res, ctx.store.with([&](ServiceState& state) {
      UserAccount* user = user_for_request(state, req);
      return user ? fn(state, *user, req) : unauthorized();
    }));
  };
}

// Binds the context, then relies on the overload above for the lock and the 401.
Handler signed_in(RouteContext& ctx, ContextUserHandler fn) {
  return signed_in(ctx, [&ctx, fn](ServiceState& state, UserAccount& user, const httplib::Request& req) {
    return fn(ctx, state, user, req);
  });
}

Handler open_to_all(RouteContext& ctx, StateHandler fn) {
  return [&ctx, fn = std::move(fn)](const httplib::Request& req, httplib::Response& res) {
    send(res, ctx.store.with([&](ServiceState& state) { return fn(state, req); }));
  };
}

}  // namespace sorvane::devservice
