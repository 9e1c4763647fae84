// mark_video_complete: the request body, the delivery states the service
// answers, and every text the interface branches on.
#include "api/upload/mark_video_complete.h"
#include "common/json_writer.h"
#include "upload_fixture.h"

#include <gmock/gmock.h>

namespace sorvane::api::upload::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using DeliveryTest = UploadTest;

// A customer for scripted replies; these four fields are enough for the client to accept it, as
// the retryable reply below shows.
Json customer_json(const std::string& id) {
  return {{"id", id}, {"name", "Emma"}, {"email", "e@example.com"}, {"jump_date", "2026-12-17"}};
}

TEST_F(DeliveryTest, DeliveryStatesComeBackAsTheServiceGivesThem) {
  // These two differ in having a mail address at the service, which decides between a queued
  // notification and "uploaded_no_contact".
  const std::string with_mail = customer_named("Emma Lindqvist");
  const std::string without_mail = customer_named("Maja Nilsen");
  struct Case {
    std::string customer;
    std::optional<bool> force;
    std::string state;
    bool enqueued;
  };
  // The order matters because the service remembers deliveries. The second case repeats the first
  // exactly and gets "already_delivered" for that reason; force then queues a notification again.
  for (const Case& c : {Case{with_mail, std::nullopt, "notification_queued", true},
                        Case{with_mail, std::nullopt, "already_delivered", false},
                        Case{with_mail, true, "notification_queued_force", true},
                        Case{without_mail, false, "uploaded_no_contact", false}}) {
    SCOPED_TRACE(c.state);
    auto result = mark_video_complete(api(), c.customer, "https://cdn/v.mp4", token, std::nullopt, c.force,
                                      std::nullopt, std::nullopt);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->customer.id, c.customer);
    EXPECT_EQ(result->delivery_state, c.state);
    EXPECT_EQ(result->notification_enqueued, c.enqueued);
    // Even the cases that enqueue nothing are settled outcomes: a missing contact is neither an
    // error nor a reason to retry.
    EXPECT_FALSE(result->retryable);
    EXPECT_EQ(result->delivery_error, std::nullopt);
  }
  const auto bodies = received("PATCH", "/api/customers/");
  // An unset force flag leaves its key out of the body instead of sending null or false. Index 0
  // is the first case and index 2 the forced one.
  EXPECT_EQ(bodies.at(0)["body"], R"({"video_url":"https://cdn/v.mp4"})");
  EXPECT_EQ(bodies.at(2)["body"], R"({"force_notify":true,"video_url":"https://cdn/v.mp4"})");
  EXPECT_THAT(log_text(), HasSubstr("✅ mark_video_complete SUCCESS — delivery_state=notification_queued notification_enqueued=true"));
}

TEST_F(DeliveryTest, OptionalAddressesAreSentOnlyWhenNotBlank) {
  const std::string customer = customer_named("Emma Lindqvist");
  auto result = mark_video_complete(api(), customer, "", token, std::string("  "), false, std::string(" https://t "),
                                    std::string(""));
  EXPECT_EQ(received("PATCH", "/api/customers/").at(0)["body"], R"({"thumbnail_url":" https://t ","video_url":""})");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to mark video complete (422 Unprocessable Entity): Video url can't be blank");
  // The log line shows the value as passed in, before the blank check drops it, hence the two
  // spaces at the end.
  EXPECT_THAT(log_text(), HasSubstr("📧 mark_video_complete: social_video_url=  "));
}

TEST_F(DeliveryTest, RepliesThatAreNotPlainSuccessGiveTheirOutcome) {
  const std::string customer = customer_named("Emma Lindqvist");
  const std::string path = "/api/customers/" + customer + "/complete";
  // success is false, yet retryable is true. That combination comes back as a result and not as an
  // error, so the caller can see the state and offer a retry.
  const Json retryable_payload = {{"success", false},
                                  {"customer", customer_json(customer)},
                                  {"notification_enqueued", false},
                                  {"delivery_state", "notification_failed_retryable"},
                                  {"retryable", true},
                                  {"delivery_error", {{"type", " smtp "}, {"message", " mailbox busy "}}}};
  Json not_retryable = retryable_payload;
  // With retryable off, the same unsuccessful reply becomes an error, and its text is the reply's
  // own "error" field.
  not_retryable["retryable"] = false;
  not_retryable["delivery_state"] = "failed";
  not_retryable["error"] = "Mail provider down";
  Json text_error = retryable_payload;
  // The reply claims success, but delivery_error is a string where an object with type and message
  // is expected, so the payload cannot be read.
  text_error["success"] = true;
  text_error["delivery_error"] = "boom";
  script("PATCH", path,
         Json::array({{{"status", 200}, {"json", retryable_payload}},
                      {{"status", 200}, {"json", not_retryable}},
                      {{"status", 200}, {"json", text_error}},
                      {{"status", 401}, {"body", "<html>nope</html>"}},
                      {{"status", 401}, {"json", {{"success", false}}}},
                      {{"status", 502}, {"body", "  "}},
                      {{"status", 200}, {"body", "not json"}}}));
  // The arguments stay the same throughout, so differences in outcome come from the reply alone.
  // One call uses up one of the seven replies; adding or moving a call shifts the ones after it.
  auto call = [&] {
    return mark_video_complete(api(), customer, "https://cdn/v.mp4", token, std::nullopt, true, std::nullopt,
                               std::nullopt);
  };
  auto retry = call();
  ASSERT_TRUE(retry) << retry.error();
  EXPECT_TRUE(retry->retryable);
  // Type and message are trimmed before they are joined: " smtp " and " mailbox busy " give "smtp:
  // mailbox busy".
  EXPECT_EQ(retry->delivery_error, "smtp: mailbox busy");
  EXPECT_EQ(common::to_json_value(*retry)["delivery_state"], "notification_failed_retryable");

  EXPECT_EQ(call().error(), "Mail provider down");
  EXPECT_THAT(call().error(), StartsWith("Failed to mark video complete — server returned success but the payload"));
  // A 401 whose body is not JSON keeps the status, the raw body and the parse error. The next one
  // can be parsed, and becomes the request to sign in again.
  EXPECT_THAT(call().error(), StartsWith("Failed to mark video complete (401 Unauthorized): <html>nope</html> — parse error: "));
  EXPECT_EQ(call().error(), "Session expired while trying to mark video complete. Sign in again, then retry.");
  // The body was two spaces, so whitespace alone counts as empty.
  EXPECT_EQ(call().error(), "Failed to mark video complete (502 Bad Gateway): empty response body");
  EXPECT_THAT(call().error(), StartsWith("Failed to parse mark-complete response: "));
}

TEST(DeliveryErrorSummary, TrimsAndJoinsTypeAndMessage) {
  struct Case {
    std::optional<DeliveryErrorResponse> error;
    std::optional<std::string> summary;
  };
  // The message decides. Without one, or with a blank one, there is no summary even if a type is
  // known; a message without a usable type stands alone, with no colon in front.
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {DeliveryErrorResponse{" bounce ", " no such user "}, "bounce: no such user"},
      {DeliveryErrorResponse{"  ", "no such user"}, "no such user"},
      {DeliveryErrorResponse{std::nullopt, " x "}, "x"},
      {DeliveryErrorResponse{"bounce", "   "}, std::nullopt},
      {DeliveryErrorResponse{"bounce", std::nullopt}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(delivery_error_summary(c.error), c.summary);
}

}  // namespace
}  // namespace sorvane::api::upload::testing
