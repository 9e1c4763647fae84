/*
 * Checks how a response body is split into its envelope (success, error, errors) and its payload,
 * and how a missing payload is explained. A fault in the envelope fails the whole read, while a
 * fault in the payload only leaves `data` empty. That difference is why diagnose_missing_data
 * exists: it is given the body and says why the payload could not be had. Reader messages name a
 * line and column, and several cases pin them.
 */
#include "api/api_response.h"
#include "api/customer_payloads.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sorvane::api {
namespace {

using Texts = std::vector<std::string>;

constexpr const char* kCustomer = R"({"id":"7","name":"Ann"})";

// The caller supplies the commas: `before` must end with one and `after` must start with one. An
// argument of "success":true, gives {"success":true,"customer":{"id":"7","name":"Ann"}}.
std::string with_customer(const std::string& before, const std::string& after = "") {
  return "{" + before + R"("customer":)" + kCustomer + after + "}";
}

// One body and what reading it should give. When `failure` is set, the fields after it are not
// compared, since there is no result to hold them.
struct EnvelopeCase {
  const char* name;
  std::string body;
  // A reading failure whose description holds this; empty: the read succeeds.
  std::string failure = "";
  bool success = false;
  std::optional<std::string> error = std::nullopt;
  std::optional<Texts> errors = std::nullopt;
  // Whether the payload is expected to have been read, which is independent of `success`.
  bool data = false;
};

// Keys are matched by exact case and may come in any order, with the payload before, between or
// after the envelope's own. A missing success reads as false, yet a null one is an error. A
// repeated envelope key fails the read, but a repeated or null customer only costs the payload.
// Column 20 in the "second error" case is the closing quote of the second key.
TEST(ApiResponseReading, EdgeCases) {
  const EnvelopeCase cases[] = {
      {"empty body", "", " at line 1 column 0"},
      {"null", "null", "invalid type: null, expected struct ApiResponse"},
      {"array", "[]", "expected struct ApiResponse"},
      {"text", R"("ok")", "expected struct ApiResponse"},
      {"success null", R"({"success":null})", "invalid type: null, expected a boolean"},
      {"success as text", R"({"success":"true"})", "expected a boolean"},
      {"error as number", R"({"success":false,"error":5})", "expected a string"},
      {"errors holding a number", R"({"errors":["a",1]})", "expected a string"},
      {"errors as text", R"({"errors":"a"})", "expected a sequence"},
      {"second error", R"({"error":"a","error":"b"})", "duplicate field `error` at line 1 column 20"},
      {"second success", R"({"success":true,"success":true})", "duplicate field `success`"},
      {"text after the object", R"({"success":true} x)", " at line 1 column"},
      {"no success key", with_customer(""), "", false, std::nullopt, std::nullopt, true},
      {"capital Success is payload", with_customer(R"("Success":true,)"), "", false, std::nullopt, std::nullopt,
       true},
      {"error and errors null", R"({"success":true,"error":null,"errors":null})", "", true},
      {"refusal without payload", R"({"success":false,"error":"Customer not found"})", "", false,
       "Customer not found"},
      {"payload first", with_customer("", R"(,"success":true,"errors":["x"])"), "", true, std::nullopt, Texts{"x"},
       true},
      {"payload between", R"({"success":true,"customer":)" + std::string(kCustomer) + R"(,"errors":["x"]})", "",
       true, std::nullopt, Texts{"x"}, true},
      {"payload last", with_customer(R"("errors":["x"],"success":true,)"), "", true, std::nullopt, Texts{"x"}, true},
      {"payload key twice", with_customer(R"("success":true,"customer":{"id":"1","name":"B"},)"), "", true},
      {"customer null", R"({"success":true,"customer":null})", "", true},
      {"customer without id", R"({"success":true,"customer":{"name":"x"}})", "", true},
      {"empty error is kept", R"({"success":false,"error":""})", "", false, ""},
  };
  for (const auto& c : cases) {
    auto read = read_api_response<CustomerResponse>(c.body);
    if (!c.failure.empty()) {
      ASSERT_FALSE(read) << c.name;
      EXPECT_NE(read.error().text().find(c.failure), std::string::npos) << c.name << ": " << read.error().text();
      // A failed read has no value, so the checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(read) << c.name << ": " << read.error().text();
    EXPECT_EQ(read->success, c.success) << c.name;
    EXPECT_EQ(read->error, c.error) << c.name;
    EXPECT_EQ(read->errors, c.errors) << c.name;
    EXPECT_EQ(read->data.has_value(), c.data) << c.name;
  }
}

TEST(ApiResponseReading, PayloadFieldsReadWithTheRecordRules) {
  auto read = read_api_response<CustomerResponse>(
      R"({"success":true,"customer":{"id":"7","name":"Ann","email":null,"unknown":[1]},"meta":{"page":1}})");
  ASSERT_TRUE(read && read->data);
  EXPECT_EQ(read->data->customer.id, "7");
  // A null email reads as an empty string, and the unknown keys, inside the customer and beside
  // it, are skipped.
  EXPECT_EQ(read->data->customer.email, "");
}

TEST(ApiResponseReading, BodyModes) {
  HttpReply reply;
  // E9 is "é" in ISO-8859-1 but malformed as UTF-8 here, since no continuation bytes follow it.
  // The same body can therefore tell the two modes apart.
  reply.body = "{\"success\":true,\"customers\":[{\"id\":\"1\",\"name\":\"Ren\xE9\"}]}";
  reply.content_type = "application/json; charset=ISO-8859-1";
  // Text bodies are decoded by their charset; byte bodies go to the reader
  // raw, which refuses malformed UTF-8 inside a string.
  auto as_text = read_api_response<CustomersResponse>(reply.text());
  ASSERT_TRUE(as_text && as_text->data);
  EXPECT_EQ(as_text->data->customers.at(0).name, "Ren\xC3\xA9");
  // The charset named in the content type doesn't help here, because this payload type takes the
  // bytes undecoded.
  EXPECT_FALSE(read_api_response<CustomersResponse>(reply_body_for<CustomersResponse>(reply)));
  reply.content_type = "application/json";
  // Without a charset the text is taken as UTF-8, and the bad byte becomes the replacement
  // character, EF BF BD.
  EXPECT_EQ(reply.text(), "{\"success\":true,\"customers\":[{\"id\":\"1\",\"name\":\"Ren\xEF\xBF\xBD\"}]}");
}

// The columns show where reading stopped: 31 is the last letter of null, and 16 is the brace that
// closes an object without a customer. When the payload reads well after all, there is no reader
// error to quote, so a general text is used.
TEST(DiagnoseMissingData, Texts) {
  EXPECT_EQ(diagnose_missing_data<CustomerResponse>("update customer status", R"({"success":true,"customer":null})"),
            "Failed to update customer status — server returned success but the payload could not be read: "
            "invalid type: null, expected struct Customer at line 1 column 31. "
            R"(Raw body: {"success":true,"customer":null})");
  EXPECT_EQ(diagnose_missing_data<CustomerResponse>("create customer", R"({"success":true})"),
            "Failed to create customer — server returned success but the payload could not be read: "
            R"(missing field `customer` at line 1 column 16. Raw body: {"success":true})");
  const std::string whole = with_customer(R"("success":true,)");
  EXPECT_EQ(diagnose_missing_data<CustomerResponse>("create customer", whole),
            "Failed to create customer — server returned success but the expected payload was missing from the "
            "response. Raw body: " + whole);
  const std::string long_body = R"({"success":true,"pad":")" + std::string(400, 'x') + R"("})";
  const std::string text = diagnose_missing_data<CustomerResponse>("create customer", long_body);
  // The body is 425 characters long, so these two checks together fix the quoted part at exactly
  // 300.
  EXPECT_NE(text.find("Raw body: " + long_body.substr(0, 300)), std::string::npos);
  EXPECT_EQ(text.find(long_body.substr(0, 301)), std::string::npos);
}

}  // namespace
}  // namespace sorvane::api
