/*
 * Follows a customer lookup by QR code from the request to the returned record and the log lines
 * it leaves. Without a token one open request gives the answer; with one, a second, signed-in read
 * by the id just found replaces the record. If that second read fails, the first record is kept
 * and a warning is logged. The tests mostly script replies for the two addresses and then compare
 * the requests received, the record and the log, where neither a full code nor an e-mail address
 * may appear.
 */
#include "api/customers.h"
#include "common/qr_mask.h"
#include "customer_service_fixture.h"

namespace sorvane::api::testing {
namespace {

class QrLookup : public ServiceClientTest {
 protected:
  // A demo customer with an e-mail on file, which only the signed-in read shows.
  devservice::CustomerRecord demo_customer() {
    // Copied out inside the callback, so the test does not hold on to the service's own state. If
    // no customer had an e-mail address, a default record would come back.
    devservice::CustomerRecord found;
    service.with_state([&](devservice::ServiceState& state) {
      for (const auto& customer : state.customers) {
        if (!customer.email.empty()) {
          found = customer;
          return;
        }
      }
    });
    return found;
  }

  // Has no e-mail field; a test that needs one adds it to the result.
  static Json customer_json(const std::string& id, const std::string& name) {
    return Json{{"id", id}, {"name", name}, {"qr_code", "LONG-CODE-0123456789-0123456789-ABCDEFG"}};
  }
};

TEST_F(QrLookup, WithoutTokenOneOpenRequest) {
  const auto customer = demo_customer();
  // An empty token counts as no token, so neither round may send the second request.
  for (const std::optional<std::string> none : {std::optional<std::string>(), std::optional<std::string>("")}) {
    // Clears what the earlier round sent, so the count of one below belongs to this round alone.
    reset_service();
    auto found = fetch_customer_by_qr(api(), customer.qr_code, none);
    ASSERT_TRUE(found) << found.error();
    EXPECT_EQ(found->id, customer.id);
    EXPECT_EQ(found->email, "");  // the open lookup leaves it out
    EXPECT_EQ(received("/api/customers").size(), 1u);
  }
}

TEST_F(QrLookup, WithTokenTheSignedInReadReplacesTheRecord) {
  const auto customer = demo_customer();
  auto found = fetch_customer_by_qr(api(), customer.qr_code, token);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->email, customer.email);
  // The open lookup goes out without the token even though one was given; only the read by id
  // carries it.
  const auto sent = received("/api/customers");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(header(sent[0], "Authorization"), std::nullopt);
  EXPECT_EQ(sent[1]["path"], "/api/customers/" + customer.id);
  EXPECT_EQ(header(sent[1], "Authorization"), "Bearer " + token);
  EXPECT_NE(log_text().find("info ✅ QR lookup hydrated authenticated customer \"" + customer.name + "\" (" +
                            customer.id + ")"),
            std::string::npos);

  // A field only the lookup had is not kept.
  Json open = customer_json("7", "Ann");
  // Set on the open record only. Merging the two records would keep Open DZ, so its absence at the
  // end proves a full replacement.
  open["dropzone_name"] = "Open DZ";
  // The star stands for whatever code is looked up, which lets the test use a code as short as x.
  script("GET", "/api/customers/by_qr/*", Json::array({{{"json", {{"success", true}, {"customer", open}}}}}));
  script("GET", "/api/customers/7",
         Json::array({{{"json", {{"success", true}, {"customer", customer_json("7", "Ann B")}}}}}));
  auto replaced = fetch_customer_by_qr(api(), "x", token);
  ASSERT_TRUE(replaced) << replaced.error();
  EXPECT_EQ(replaced->name, "Ann B");
  EXPECT_EQ(replaced->dropzone_name, std::nullopt);
}

TEST_F(QrLookup, FailedReReadKeepsTheLookupRecordAfterOneWarning) {
  // Planted in three of the replies below, so the log check at the end of each round has something
  // to catch.
  const std::string secret_email = "ann.private@example.com";
  Json full = customer_json("7", "Ann");
  full["email"] = secret_email;
  // Each warning is only the beginning of its line, as some lines go on with parser wording or
  // with the redacted body.
  const struct {
    const char* name;
    Json reply;
    std::string warning;
  } cases[] = {
      {"no reply", {{"drop", "before_body"}}, "warning QR lookup hydration"},
      {"401", {{"status", 401}, {"json", {{"success", false}, {"error", "Unauthorized"}}}},
       "warning QR lookup hydration failed for customer=7 status=401 Unauthorized: Unauthorized"},
      {"success without customer", {{"json", {{"success", true}, {"email", secret_email}}}},
       "warning QR lookup hydration returned success without customer data: {\"success\":true,\"email\":\"[redacted]\"}"},
      {"not an envelope", {{"body", "<html>" + secret_email}},
       "warning QR lookup hydration parse failed for customer=7: "},
      {"refused with a body", {{"status", 500}, {"json", {{"customer", full}}}},
       "warning QR lookup hydration failed for customer=7 status=500 Internal Server Error: {\"customer\":"},
  };
  for (const auto& c : cases) {
    // Comes before the scripts of the round, so that nothing left from the previous row can
    // answer.
    reset_service();
    script("GET", "/api/customers/by_qr/*",
           Json::array({{{"json", {{"success", true}, {"customer", customer_json("7", "Ann")}}}}}));
    script("GET", "/api/customers/7", Json::array({c.reply}));
    auto found = fetch_customer_by_qr(api(), "x", token);
    ASSERT_TRUE(found) << c.name << ": " << found.error();
    // The name is what the open lookup gave, so the failed second read did not spoil the record.
    EXPECT_EQ(found->name, "Ann") << c.name;
    const auto lines = logged();
    ASSERT_FALSE(lines.empty());
    // Finding the text at position 0 means that the line starts with it.
    EXPECT_EQ(lines.back().rfind(c.warning, 0), 0u) << c.name << ": " << lines.back();
    EXPECT_EQ(log_text().find(secret_email), std::string::npos) << c.name;
  }
}

TEST_F(QrLookup, CodeIsEncodedInThePathAndMaskedInTheLog) {
  // Each character here would change the address if sent raw: the slash adds a path segment, the
  // question mark starts a query and the hash sign starts a fragment. The outer spaces are sent
  // too, as %20, and é becomes its two bytes, %C3%A9.
  const std::string short_code = " a/b?c#d é ";
  auto missing = fetch_customer_by_qr(api(), short_code, std::nullopt);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Customer not found");
  const auto sent = received("/api/customers");
  ASSERT_EQ(sent.size(), 1u);
  // Compares the target as it was sent, because a decoded path would look the same with or without
  // the encoding of some characters.
  EXPECT_EQ(sent[0]["target"], "/api/customers/by_qr/%20a%2Fb%3Fc%23d%20%C3%A9%20");
  EXPECT_NE(log_text().find("searching for customer with code: \"[redacted]\""), std::string::npos);
  EXPECT_NE(log_text().find("QR lookup URL: " + service.base_url() + "/api/customers/by_qr/<redacted>"),
            std::string::npos);
  EXPECT_NE(log_text().find("warning ❌ QR lookup FAILED: Customer not found — QR code was: \"[redacted]\""),
            std::string::npos);

  // A long code shows only its masked form, also where the service echoes it.
  const std::string long_code = "BOOKING-2026-05-01-TANDEM-0042-ANN-PRIVATE";
  script("GET", "/api/customers/by_qr/*",
         Json::array({{{"status", 404}, {"json", {{"success", false}, {"error", "No booking " + long_code}}}}}));
  auto echoed = fetch_customer_by_qr(api(), long_code, std::nullopt);
  ASSERT_FALSE(echoed);
  // The caller gets the service's text in full; masking applies to the log only.
  EXPECT_EQ(echoed.error(), "No booking " + long_code);
  EXPECT_EQ(log_text().find(long_code), std::string::npos);
  // The masked form has to be present as well, otherwise a log that dropped the line altogether
  // would pass.
  EXPECT_NE(log_text().find(common::mask_qr(long_code)), std::string::npos);
}

TEST_F(QrLookup, RefusalTexts) {
  // An errors list that is there but empty gives an empty text, while no detail at all gives
  // Unknown error. A success on a 404 is still a failure, so here, unlike in the track list, the
  // status counts too.
  const struct {
    const char* name;
    Json reply;
    std::string text;   // the whole text, or its beginning when `prefix`
    bool prefix = false;
  } cases[] = {
      {"404 envelope", {{"status", 404}, {"json", {{"success", false}, {"error", "Customer not found"}}}},
       "Customer not found"},
      {"404 html", {{"status", 404}, {"body", "<html>Not Found</html>"}, {"content_type", "text/html"}},
       "Failed to parse response: ", true},
      {"414 without a body", {{"status", 414}, {"body", ""}}, "Server answered 414 URI Too Long with an empty body"},
      {"errors joined", {{"json", {{"success", false}, {"errors", {"one", "two"}}}}}, "one, two"},
      {"empty errors", {{"json", {{"success", false}, {"errors", Json::array()}}}}, ""},
      {"nothing", {{"json", {{"success", false}}}}, "Unknown error"},
      {"success on a 404", {{"status", 404}, {"json", {{"success", true}, {"customer", customer_json("7", "A")}}}},
       "Unknown error"},
      {"success without customer", {{"json", {{"success", true}}}},
       "Failed to look up customer by QR — server returned success but the payload could not be read: "
       "missing field `customer`", true},
      {"body dropped", {{"drop", "during_body"}, {"body", std::string(2000, ' ')}}, "Failed to parse response: ",
       true},
  };
  for (const auto& c : cases) {
    // Scripted again for each row, so the row's own reply answers the one request that follows.
    script("GET", "/api/customers/by_qr/*", Json::array({c.reply}));
    auto result = fetch_customer_by_qr(api(), "x", std::nullopt);
    ASSERT_FALSE(result) << c.name;
    if (c.prefix) {
      EXPECT_EQ(result.error().rfind(c.text, 0), 0u) << c.name << ": " << result.error();
    } else {
      EXPECT_EQ(result.error(), c.text) << c.name;
    }
  }
}

}  // namespace
}  // namespace sorvane::api::testing
