/*
 * Checks the decision that stands in front of each request, without any server. A guard is built
 * from a secret and a port, and the test hands it plain request facts and compares the kind of
 * decision: allow, refuse, or enter with the secret from the URL. The port is part of the cookie's
 * name, the accepted Host and the accepted Origin, so the expected strings all have to use the
 * guard's own port. Further tests cover the generated secret and the texts built from it.
 */
#include "host/access_guard.h"

#include <gtest/gtest.h>

namespace sorvane::host {
namespace {

using Kind = AccessDecision::Kind;

TEST(SessionSecret, IsLongRandomHex) {
  const std::string a = make_session_secret();
  const std::string b = make_session_secret();
  // 64 characters of lowercase hex; the entry URL and the cookie carry the secret as it is, so it
  // must need no escaping in either.
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, b);
  EXPECT_TRUE(secrets_equal(a, a));
  EXPECT_FALSE(secrets_equal(a, b));
  // A prefix of 63 characters is not equal: the length counts as well as the content.
  EXPECT_FALSE(secrets_equal(a, a.substr(0, 63)));
}

TEST(AccessGuard, DecidesEachRequest) {
  const std::string secret(64, 'a');
  const std::string wrong(64, 'b');
  AccessGuard guard(secret, 4321);
  // The right secret under the cookie name of port 4322 must not open port 4321, so the name is
  // tested apart from the value.
  const std::string cookie = "sorvane_session_4321=" + secret;
  const std::string own_host = "127.0.0.1:4321";
  const std::string own_origin = "http://127.0.0.1:4321";
  struct Case {
    const char* what;
    RequestFacts request;
    Kind expected;
  };
  // The facts stand in the order method, Host, Origin, cookie, key from the URL, fetch site,
  // number of Host headers; those left off keep their defaults. A GET may come without an Origin
  // but a POST may not, and an Origin that is given must be ours for either. The key admits a GET
  // without a cookie but not a POST.
  const Case cases[] = {
      {"page load with cookie", {"GET", own_host, std::nullopt, cookie, std::nullopt}, Kind::kAllow},
      {"cookie among others",
       {"GET", own_host, std::nullopt, "a=1; " + cookie + "; b=2", std::nullopt},
       Kind::kAllow},
      {"no cookie", {"GET", own_host, std::nullopt, std::nullopt, std::nullopt}, Kind::kRefuse},
      {"wrong cookie",
       {"GET", own_host, std::nullopt, "sorvane_session_4321=" + wrong, std::nullopt},
       Kind::kRefuse},
      {"another port's cookie",
       {"GET", own_host, std::nullopt, "sorvane_session_4322=" + secret, std::nullopt},
       Kind::kRefuse},
      {"foreign host", {"GET", "evil.example:4321", std::nullopt, cookie, std::nullopt}, Kind::kRefuse},
      {"localhost by name", {"GET", "localhost:4321", std::nullopt, cookie, std::nullopt}, Kind::kRefuse},
      {"no host", {"GET", std::nullopt, std::nullopt, cookie, std::nullopt}, Kind::kRefuse},
      {"invoke from the page", {"POST", own_host, own_origin, cookie, std::nullopt}, Kind::kAllow},
      {"invoke without origin", {"POST", own_host, std::nullopt, cookie, std::nullopt}, Kind::kRefuse},
      {"invoke from a web site", {"POST", own_host, "https://evil.example", cookie, std::nullopt},
       Kind::kRefuse},
      {"invoke from another local port",
       {"POST", own_host, "http://127.0.0.1:4322", cookie, std::nullopt},
       Kind::kRefuse},
      {"read naming our page", {"GET", own_host, own_origin, cookie, std::nullopt}, Kind::kAllow},
      {"read from a web site", {"GET", own_host, "https://evil.example", cookie, std::nullopt}, Kind::kRefuse},
      {"read from another local port", {"GET", own_host, "http://127.0.0.1:4322", cookie, std::nullopt},
       Kind::kRefuse},
      {"read from an opaque origin", {"GET", own_host, "null", cookie, std::nullopt}, Kind::kRefuse},
      {"HEAD from a web site", {"HEAD", own_host, "https://evil.example", cookie, std::nullopt}, Kind::kRefuse},
      {"entry URL from a web site", {"GET", own_host, "https://evil.example", std::nullopt, secret},
       Kind::kRefuse},
      {"entry URL", {"GET", own_host, std::nullopt, std::nullopt, secret}, Kind::kEnterWithSecret},
      {"entry URL with a wrong key", {"GET", own_host, std::nullopt, std::nullopt, wrong},
       Kind::kRefuse},
      {"entry URL on a foreign host", {"GET", "evil.example", std::nullopt, std::nullopt, secret},
       Kind::kRefuse},
      {"key in the URL of an invoke", {"POST", own_host, own_origin, std::nullopt, secret},
       Kind::kRefuse},
      {"from our own page", {"GET", own_host, std::nullopt, cookie, std::nullopt, "same-origin"}, Kind::kAllow},
      {"opened by the user", {"GET", own_host, std::nullopt, std::nullopt, secret, "none"}, Kind::kEnterWithSecret},
      {"embedded by another site", {"GET", own_host, std::nullopt, cookie, std::nullopt, "cross-site"}, Kind::kRefuse},
      {"embedded by a page on another local port",
       {"GET", own_host, std::nullopt, cookie, std::nullopt, "same-site"},
       Kind::kRefuse},
      {"two Host headers, ours first", {"GET", own_host, std::nullopt, cookie, std::nullopt, std::nullopt, 2},
       Kind::kRefuse},
  };
  for (const Case& c : cases) {
    // Only the kind is compared, and the case's text is printed on failure because the table
    // shares this one line.
    EXPECT_EQ(guard.decide(c.request).kind, c.expected) << c.what;
  }
}

TEST(AccessGuard, EntryUrlAndCookieCarryTheSecret) {
  AccessGuard guard(std::string(64, 'c'), 5555);
  // The origin is compared with what a browser sends, so it has no slash at the end.
  EXPECT_EQ(guard.origin(), "http://127.0.0.1:5555");
  EXPECT_EQ(guard.entry_url(), "http://127.0.0.1:5555/?key=" + std::string(64, 'c'));
  EXPECT_EQ(guard.session_cookie(),
            "sorvane_session_5555=" + std::string(64, 'c') + "; Path=/; HttpOnly; SameSite=Strict");
}

}  // namespace
}  // namespace sorvane::host
