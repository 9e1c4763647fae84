#pragma once
// Who may talk to the app server. The server listens on loopback, which
// every local process and every web page in any browser can reach, so each
// request must prove it comes from the page we opened:
//  - it carries the per-run secret in an HttpOnly, SameSite=Strict cookie
//    (the first load brings the secret in the URL and receives the cookie);
//  - its Host header is our own address and port (no DNS rebinding);
//  - a request that names an Origin names ours, on every route and for
//    every method (another page can neither call us nor read our event
//    stream or a kept answer), and a state-changing request always names it
//    (no cross-site POST); a same-origin read names none;
//  - a browser's fetch metadata, when sent, says it comes from our own page
//    or from the user (another site, even on another loopback port, can
//    neither load our media nor probe which files exist).
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::host {

// What the request brings, as the server read it.
struct RequestFacts {
  std::string method;
  std::optional<std::string> host;    // Host header
  std::optional<std::string> origin;  // Origin header
  std::optional<std::string> cookie;  // Cookie header
  std::optional<std::string> secret_in_url;  // the entry URL's query value
  std::optional<std::string> fetch_site;     // Sec-Fetch-Site header
  std::size_t host_headers = 1;              // how many Host headers it carries
};

struct AccessDecision {
  enum class Kind {
    kAllow,
    kRefuse,          // 403 with `reason`
    kEnterWithSecret  // right secret in the URL: set the cookie, redirect
  };
  Kind kind = Kind::kRefuse;
  std::string reason;
};

class AccessGuard {
 public:
  AccessGuard(std::string secret, int port);

  AccessDecision decide(const RequestFacts& request) const;
  // Whether a Cookie header value carries this run's secret.
  bool cookie_holds_secret(std::string_view cookie_header) const;

  // "http://127.0.0.1:<port>", the only Origin admitted.
  const std::string& origin() const { return origin_; }
  // The URL to open first; carries the secret, so never log it.
  std::string entry_url() const;
  // The Set-Cookie value that stores the secret in the page's browser.
  std::string session_cookie() const;

  static constexpr std::string_view kSecretParam = "key";

 private:
  std::string secret_;
  std::string host_;
  std::string origin_;
  std::string cookie_name_;
};

// A fresh secret: 32 random bytes as hex, from the system's CSPRNG.
std::string make_session_secret();

// Equal in time independent of where the texts differ.
bool secrets_equal(std::string_view a, std::string_view b);

}  // namespace sorvane::host
