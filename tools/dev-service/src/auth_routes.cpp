// Sign-in, registration, sign-out and the current user.
#include "crypto.h"
#include "email_address.h"
#include "routes.h"
#include "session_auth.h"

#include <algorithm>

namespace sorvane::devservice {
namespace {

// The error text in register_user repeats this number, so the two must change together.
constexpr std::size_t kShortestPassword = 8;

// Shared ending of login and registration: opens a session and hands out its token along with the
// user. Only the status differs, 200 for a login and 201 for a new account.
Reply signed_in_reply(ServiceState& state, const UserAccount& user, int status) {
  const std::string token = open_session(state, user);
  return {status, success_with({{"user", user_json(state, user)}, {"auth_token", token}})};
}

// A malformed body, a missing field, an unknown address and a wrong password all get the same 401,
// so the reply does not tell which one it was.
Reply login(ServiceState& state, const httplib::Request& req) {
  const auto body = json_object_body(req);
  const auto email = body ? text_field(*body, "email") : std::nullopt;
  const auto password = body ? text_field(*body, "password") : std::nullopt;
  UserAccount* user = email ? state.find_user_by_email(normalized_email(*email)) : nullptr;
  // The order matters: the user and the password are dereferenced only after both are known to be
  // present.
  if (!user || !password || !password_matches(user->password, *password)) {
    return failure(401, "Invalid email or password");
  }
  return signed_in_reply(state, *user, 200);
}

// Only a body that is no JSON object is refused at once, with 400. Missing fields become empty
// text and fail the checks below, which gather every problem into one 422 reply.
Reply register_user(ServiceState& state, const httplib::Request& req) {
  const auto body = json_object_body(req);
  if (!body) return failures(400, {"Request body must be a JSON object"});
  const std::string name = trimmed(text_field(*body, "name").value_or(""));
  const std::string email = normalized_email(text_field(*body, "email").value_or(""));
  const std::string password = text_field(*body, "password").value_or("");
  const std::string confirmation = text_field(*body, "password_confirmation").value_or("");
  const std::string invite_code = trimmed(text_field(*body, "invite_code").value_or(""));

  std::vector<std::string> errors;
  if (name.empty()) errors.push_back("Name can't be blank");
  if (!is_valid_email(email)) errors.push_back("Email is invalid");
  if (state.find_user_by_email(email)) errors.push_back("Email has already been taken");
  if (password.size() < kShortestPassword) errors.push_back("Password is too short (minimum is 8 characters)");
  if (password != confirmation) errors.push_back("Password confirmation doesn't match Password");
  const auto dropzone = std::find_if(state.dropzones.begin(), state.dropzones.end(), [&](const Dropzone& d) {
    // An empty code matches no dropzone, not even one whose own code is empty.
    return !invite_code.empty() && equal_secrets(d.invite_code, invite_code);
  });
  if (dropzone == state.dropzones.end()) errors.push_back("Invite code is invalid");
  // Past this line the dropzone iterator is valid, since an end iterator has added an error. The
  // dereference below relies on that.
  if (!errors.empty()) return failures(422, errors);

  // The id is issued only now, so a refused registration uses none up.
  state.users.push_back({state.issue_id(), name, email, "operator", dropzone->id, digest_password(password)});
  return signed_in_reply(state, state.users.back(), 201);
}

Reply logout(ServiceState& state, const httplib::Request& req) {
  const auto token = bearer_token(req);
  // erase returns how many sessions it removed. A second logout with the same token removes 0 and
  // is answered as unauthorized.
  if (!token || state.sessions.erase(*token) == 0) return unauthorized();
  return {200, success_with()};
}

}  // namespace

// Login and registration must work without a session, and logout checks the token itself, so these
// three are open. The current user goes through signed_in, which supplies the account.
void install_auth_routes(Router& router, RouteContext& ctx) {
  router.add("POST", "/api/login", open_to_all(ctx, login));
  router.add("POST", "/api/register", open_to_all(ctx, register_user));
  router.add("DELETE", "/api/logout", open_to_all(ctx, logout));
  router.add("GET", "/api/current_user",
             signed_in(ctx, [](ServiceState& state, UserAccount& user, const httplib::Request&) {
               return Reply{200, success_with({{"user", user_json(state, user)}})};
             }));
}

}  // namespace sorvane::devservice
