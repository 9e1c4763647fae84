// What every service request shares: authentication, the address rule,
// TLS verification, redirects and the texts of failed transfers. Driven
// through update_customer_status and the day manifest, as a command would.
#include "api/customers.h"
#include "customer_service_fixture.h"

namespace sorvane::api::testing {
namespace {

using Transport = ServiceClientTest;

// A missing token and an empty one both have to leave the Authorization header out altogether,
// rather than send "Bearer " with nothing behind it.
TEST_F(Transport, AuthorizationHeaderFromTheToken) {
  const struct {
    std::optional<std::string> token;
    std::optional<std::string> header;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"a  b", "Bearer a  b"},  // sent as given (the service trims the ends it sees)
      {"abc", "Bearer abc"},
  };
  for (const auto& c : cases) {
    // The size check below expects exactly one recorded request, so what the round before left
    // behind must be gone first.
    reset_service();
    (void)fetch_customers_today(api(), c.token, std::nullopt);
    const auto sent = received("/api/customers");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(header(sent[0], "Authorization"), c.header) << c.token.value_or("(none)");
  }
}

TEST_F(Transport, TokenWithAControlCharacterIsNeverSent) {
  // Copied raw into the header, the line break would end the Authorization line and turn the rest
  // into a second header of the caller's choosing.
  auto result = fetch_customers_today(api(), token + "\r\nX-Evil: 1", std::nullopt);
  ASSERT_FALSE(result);
  // rfind with start position 0 can match at the very beginning and nowhere else, so this is a
  // prefix test; the files' other rfind checks of error texts work the same way.
  EXPECT_EQ(result.error().rfind("Network error: ", 0), 0u) << result.error();
  // Error texts are shown and logged, so the refusal must not quote the token it refused.
  EXPECT_EQ(result.error().find(token), std::string::npos);
  EXPECT_TRUE(received("/api/").empty());
}

TEST_F(Transport, OnlyHttpsOrLoopbackAddressesAreUsed) {
  auto http = std::make_shared<shell::HttpClient>();
  // An empty address, plain http to a host that is not loopback, and a loopback host under the
  // wrong scheme: the last shows that loopback alone is not enough.
  for (const std::string& base : {std::string(""), std::string("http://sorvane.invalid"),
                                 std::string("ftp://127.0.0.1:1")}) {
    auto result = update_customer_status(ApiConnection(http, base), "1", "editing", token);
    ASSERT_FALSE(result) << base;
    // "request not sent" sets a refused address apart from a connection that was tried and failed.
    EXPECT_EQ(result.error().rfind("Network error: network error: request not sent: ", 0), 0u) << result.error();
  }
}

TEST_F(Transport, CertificatesAreVerified) {
  // The service's own authority is not trusted by the client.
  auto result = fetch_customers_today(ApiConnection(std::make_shared<shell::HttpClient>(), service.https_base_url()),
                                      token, std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().rfind("Network error: network error: ", 0), 0u) << result.error();
  EXPECT_TRUE(received("/api/").empty());
}

TEST_F(Transport, NoReplyTextsNameTheConnectionProblem) {
  // Nothing is expected to listen on port 1, so the connection itself fails.
  auto closed = fetch_customers_today(ApiConnection(std::make_shared<shell::HttpClient>(), "http://127.0.0.1:1"),
                                      token, std::nullopt);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().rfind("Network error: network error: ", 0), 0u) << closed.error();

  script("GET", "/api/customers", Json::array({{{"status", 200}, {"stall", true}}}));
  shell::HttpClientSettings quick;
  // Short enough to end the stalled reply quickly; the text then says "timeout: " where the closed
  // port gave "network error: ".
  quick.request_timeout = std::chrono::milliseconds(300);
  auto stalled = fetch_customers_today(ApiConnection(std::make_shared<shell::HttpClient>(quick), service.base_url()),
                                       token, std::nullopt);
  ASSERT_FALSE(stalled);
  EXPECT_EQ(stalled.error().rfind("Network error: timeout: ", 0), 0u) << stalled.error();
}

TEST_F(Transport, RedirectToAnotherHostDropsTheToken) {
  // Takes what follows the last colon, so a base ending in ":8080" gives "8080". With the same
  // port under the name localhost, the redirect comes back to the same service, which records both
  // hops.
  const std::string port = service.base_url().substr(service.base_url().rfind(':') + 1);
  const std::string elsewhere = "http://localhost:" + port + "/api/customers?today=true&per_page=100&page=1";
  script("GET", "/api/customers", Json::array({{{"status", 302}, {"headers", {{"Location", elsewhere}}},
                                                 {"body", ""}}}));
  auto result = fetch_customers_today(api(), token, std::nullopt);
  const auto sent = received("/api/customers");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(header(sent[0], "Authorization"), "Bearer " + token);
  EXPECT_EQ(header(sent[1], "Authorization"), std::nullopt);
  ASSERT_FALSE(result);
  // The second hop arrives without a token, so the service's own refusal is the final result.
  EXPECT_EQ(result.error(), "Unauthorized");
}

}  // namespace
}  // namespace sorvane::api::testing
