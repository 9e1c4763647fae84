#include "access_guard.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <array>
#include <stdexcept>

namespace sorvane::host {
namespace {

bool is_safe_method(std::string_view method) {
  return method == "GET" || method == "HEAD";
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string make_session_secret() {
  std::array<unsigned char, 32> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("Failed to create the session secret: no random bytes available");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string secret;
  for (unsigned char b : bytes) {
    secret += kHex[b >> 4];
    secret += kHex[b & 0xf];
  }
  return secret;
}

bool secrets_equal(std::string_view a, std::string_view b) {
  // The length is no secret (always 64); only the content is compared in
  // constant time.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

AccessGuard::AccessGuard(std::string secret, int port)
    : secret_(std::move(secret)),
      host_("127.0.0.1:" + std::to_string(port)),
      origin_("http://" + host_),
      // Cookies ignore ports: name it per port so two running servers (the
      // window and a `serve`) never overwrite each other's secret.
      cookie_name_("sorvane_session_" + std::to_string(port)) {}

std::string AccessGuard::entry_url() const {
  return origin_ + "/?" + std::string(kSecretParam) + "=" + secret_;
}

std::string AccessGuard::session_cookie() const {
  return cookie_name_ + "=" + secret_ + "; Path=/; HttpOnly; SameSite=Strict";
}

bool AccessGuard::cookie_holds_secret(std::string_view header) const {
  bool holds = false;
  while (!header.empty()) {
    const auto semicolon = header.find(';');
    const std::string_view pair = trim_blanks(header.substr(0, semicolon));
    header = semicolon == std::string_view::npos ? std::string_view{} : header.substr(semicolon + 1);
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos || pair.substr(0, eq) != cookie_name_) continue;
    holds = secrets_equal(pair.substr(eq + 1), secret_) || holds;
  }
  return holds;
}

AccessDecision AccessGuard::decide(const RequestFacts& request) const {
  using Kind = AccessDecision::Kind;
  if (!request.host || *request.host != host_ || request.host_headers != 1) {
    return {Kind::kRefuse, "Host is not this application's address"};
  }
  if (request.fetch_site && *request.fetch_site != "same-origin" && *request.fetch_site != "none") {
    return {Kind::kRefuse, "The request does not come from this application's page"};
  }
  // A browser names the origin on every request another page makes across
  // origins, reads (fetch, EventSource) included, so any other origin is
  // refused whatever the route and the method. Our own page names none on
  // its plain reads (its event stream, a video's range requests) but always
  // names itself when it changes something.
  if (request.origin ? *request.origin != origin_ : !is_safe_method(request.method)) {
    return {Kind::kRefuse, "Origin is not this application's page"};
  }
  if (request.secret_in_url && request.method == "GET") {
    if (secrets_equal(*request.secret_in_url, secret_)) return {Kind::kEnterWithSecret, {}};
    return {Kind::kRefuse, "Wrong session key"};
  }
  if (!request.cookie || !cookie_holds_secret(*request.cookie)) {
    return {Kind::kRefuse, "Missing or wrong session cookie"};
  }
  return {Kind::kAllow, {}};
}

}  // namespace sorvane::host
