/*
 * Checks creating a customer and updating contact details or video status, from the JSON body and
 * target that are sent to the exact error text that comes back. Tests either let the development
 * service answer by itself or queue a scripted reply first, then look at the result and at the
 * requests the service logged. Where several cases share a test and count or read back requests,
 * reset_service clears the log between them.
 */
#include "api/customers.h"
#include "customer_service_fixture.h"

namespace sorvane::api::testing {
namespace {

class CustomerUpdates : public ServiceClientTest {
 protected:
  std::string first_customer_id() {
    std::string id;
    // The id is copied out inside the callback, so no reference to the service's state outlives
    // it. The demo data must hold at least one customer.
    service.with_state([&](devservice::ServiceState& state) { id = state.customers.front().id; });
    return id;
  }

  // Takes the newest request under the prefix. "(none)" covers an empty log, where back() would be
  // undefined, and shows up plainly in a failed comparison.
  std::string last_body(const std::string& prefix) {
    const auto sent = received(prefix);
    return sent.empty() ? "(none)" : sent.back()["body"].get<std::string>();
  }
};

// The two optional fields follow different rules. An email is left out when absent or empty but
// otherwise sent untouched, so " " goes out as " ". A jump date is trimmed first and left out when
// nothing remains: " \t" disappears, while " 2031-01-02\n" is sent as "2031-01-02".
TEST_F(CustomerUpdates, CreateSendsOnlyWhatIsGiven) {
  const struct {
    std::optional<std::string> email;
    std::optional<std::string> jump_date;
    std::string body;
  } cases[] = {
      {std::nullopt, std::nullopt, R"({"name":"Zoë"})"},
      {"", " \t", R"({"name":"Zoë"})"},
      {" ", " 2031-01-02\n", R"({"email":" ","jump_date":"2031-01-02","name":"Zoë"})"},
      {"zoe@example.com", "2031-01-02", R"({"email":"zoe@example.com","jump_date":"2031-01-02","name":"Zoë"})"},
  };
  for (const auto& c : cases) {
    reset_service();
    auto created = create_customer(api(), "Zoë", c.email, token, c.jump_date);
    ASSERT_TRUE(created) << created.error();
    EXPECT_EQ(created->name, "Zoë");
    EXPECT_FALSE(created->id.empty());
    EXPECT_EQ(last_body("/api/customers"), c.body);
  }
}

TEST_F(CustomerUpdates, CreateRefusals) {
  auto blank = create_customer(api(), "", std::nullopt, token, std::nullopt);
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "Name can't be blank");

  // The envelope decides, not the status: a 201 with success false fails, and a 500 with success
  // true goes on to reading the customer. "error" wins over "errors", and a fixed text serves when
  // neither is there. Column 37 in the last text is the brace that closes the customer object,
  // where the reader learns that `name` is missing.
  const std::pair<Json, std::string> cases[] = {
      {{{"status", 201}, {"json", {{"success", false}}}}, "Failed to create customer"},
      {{{"json", {{"success", false}, {"error", "Quota"}, {"errors", {"x"}}}}}, "Quota"},
      {{{"status", 500}, {"json", {{"success", true}, {"customer", {{"id", "9"}}}}}},
       "Failed to create customer — server returned success but the payload could not be read: "
       "missing field `name` at line 1 column 37. Raw body: {\"success\":true,\"customer\":{\"id\":\"9\"}}"},
  };
  for (const auto& [reply, text] : cases) {
    script("POST", "/api/customers", Json::array({reply}));
    auto result = create_customer(api(), "Ann", std::nullopt, token, std::nullopt);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), text);
  }
}

TEST_F(CustomerUpdates, ContactUpdateTrimsTheAddress) {
  const std::string id = first_customer_id();
  auto updated = update_customer_contact(api(), id, std::string("  new@example.com \n"), token);
  ASSERT_TRUE(updated) << updated.error();
  EXPECT_EQ(updated->email, "new@example.com");
  EXPECT_EQ(last_body("/api/customers/"), R"({"email":"new@example.com"})");

  // Clears the update logged above, so that the empty log at the end proves that neither an absent
  // nor a blank address caused a request.
  reset_service();
  for (const std::optional<std::string> none : {std::optional<std::string>(), std::optional<std::string>(" \t")}) {
    auto result = update_customer_contact(api(), id, none, token);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "No contact fields to update");
  }
  EXPECT_TRUE(received("/api/").empty());
}

// Here the status does matter. A 401 gives the session text only when its body is a readable
// envelope; with an empty body it gets the same wording as a 404. A refusal whose error is blank
// quotes the raw body instead. Cases marked `prefix` compare only the start of the message,
// because the rest is parser detail.
TEST_F(CustomerUpdates, ContactUpdateFailureTexts) {
  const std::string html = "<html><body>" + std::string(400, 'x') + "</body></html>";
  const struct {
    const char* name;
    Json reply;
    std::string text;
    bool prefix = false;
  } cases[] = {
      {"404 envelope", {{"status", 404}, {"json", {{"success", false}, {"error", "Customer not found"}}}},
       "Failed to update customer contact (404 Not Found): Customer not found"},
      {"404 html", {{"status", 404}, {"body", html}, {"content_type", "text/html"}},
       "Failed to update customer contact (404 Not Found): " + html.substr(0, 300) + " — parse error: ", true},
      {"404 empty", {{"status", 404}, {"body", " \n"}},
       "Failed to update customer contact (404 Not Found): empty response body"},
      {"401 html has no session text", {{"status", 401}, {"body", ""}},
       "Failed to update customer contact (401 Unauthorized): empty response body"},
      {"401 envelope", {{"status", 401}, {"json", {{"success", false}, {"error", "Unauthorized"}}}},
       "Session expired while trying to update customer contact. Sign in again, then retry."},
      {"200 refused", {{"json", {{"success", false}, {"error", " "}}}},
       R"(Failed to update customer contact (200 OK): {"success":false,"error":" "})"},
      {"200 not JSON", {{"body", html}},
       "Failed to parse customer update response: ", true},
      {"200 without customer", {{"json", {{"success", true}}}},
       "Failed to update customer contact — server returned success but the payload could not be read: ", true},
  };
  for (const auto& c : cases) {
    // The wildcard is needed because the customer id is part of the path.
    script("PATCH", "/api/customers/*", Json::array({c.reply}));
    auto result = update_customer_contact(api(), "1001", std::string("a@example.com"), token);
    ASSERT_FALSE(result) << c.name;
    if (c.prefix) {
      EXPECT_EQ(result.error().rfind(c.text, 0), 0u) << c.name << ": " << result.error();
    } else {
      EXPECT_EQ(result.error(), c.text) << c.name;
    }
  }
  // A body that is not an envelope on a success status quotes at most 300 characters.
  script("PATCH", "/api/customers/*", Json::array({{{"body", html}}}));
  auto quoted = update_customer_contact(api(), "1001", std::string("a@example.com"), token);
  ASSERT_FALSE(quoted);
  // The html is 12 + 400 + 14 = 426 characters long. Finding its first 300 but not its first 301
  // pins the cut to exactly 300.
  EXPECT_NE(quoted.error().find(" — body: " + html.substr(0, 300)), std::string::npos);
  EXPECT_EQ(quoted.error().find(html.substr(0, 301)), std::string::npos);
}

TEST_F(CustomerUpdates, StatusUpdate) {
  const std::string id = first_customer_id();
  auto updated = update_customer_status(api(), id, "editing", token);
  ASSERT_TRUE(updated) << updated.error();
  EXPECT_EQ(updated->video_status, "editing");
  EXPECT_EQ(last_body("/api/customers/"), R"({"video_status":"editing"})");

  // The status goes out as given, neither trimmed nor lowercased, so it is the service's own list
  // check that answers. The body comparison below proves this.
  auto refused = update_customer_status(api(), id, "Editing ", token);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Video status is not included in the list");
  EXPECT_EQ(last_body("/api/customers/"), R"({"video_status":"Editing "})");

  // "errors" alone is not used for the message, so the caller sees the fallback text.
  script("PATCH", "/api/customers/*", Json::array({{{"json", {{"success", false}, {"errors", {"x"}}}}}}));
  auto unknown = update_customer_status(api(), id, "editing", token);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "Unknown error");
}

// An id must stay a single path segment: unencoded, "a?b=1" would start a query and
// "../render_jobs" would lead to another resource. "ë" is encoded as its two UTF-8 bytes, C3 AB.
// Results are ignored because only the target matters.
TEST_F(CustomerUpdates, IdsReachTheServiceAsOneEncodedSegment) {
  const std::pair<std::string, std::string> cases[] = {
      {"a/b", "/api/customers/a%2Fb"},
      {"a?b=1", "/api/customers/a%3Fb%3D1"},
      {"a b", "/api/customers/a%20b"},
      {"Zoë", "/api/customers/Zo%C3%AB"},
      {"../render_jobs", "/api/customers/..%2Frender_jobs"},
  };
  for (const auto& [id, target] : cases) {
    reset_service();
    (void)update_customer_status(api(), id, "editing", token);
    (void)update_customer_contact(api(), id, std::string("a@example.com"), token);
    const auto sent = received("/api/");
    ASSERT_EQ(sent.size(), 2u) << id;
    EXPECT_EQ(sent[0]["target"], target);
    EXPECT_EQ(sent[1]["target"], target);
  }
  reset_service();
  // Percent-encoding can't protect these. Dots are unreserved characters and stay as they are, so
  // "." and ".." would still act as path steps, and an empty id would leave no segment. They are
  // refused before a request is made.
  for (const char* refused : {"", ".", ".."}) {
    auto result = update_customer_status(api(), refused, "editing", token);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), std::string("Invalid customer id: \"") + refused + "\"");
  }
  EXPECT_TRUE(received("/api/").empty());
}

}  // namespace
}  // namespace sorvane::api::testing
