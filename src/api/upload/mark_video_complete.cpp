/*
 * Sends a single PATCH for a customer's video and turns the reply into either a result or one line
 * of error text. The checks run in a fixed order: lost connection, unreadable body, HTTP status,
 * the envelope's success flag, then missing data, so a later check can rely on the ones before it.
 * A reply whose success flag is false can still come back as a result, when its data says the
 * notification may be retried. The request is not repeated here; the caller decides from the
 * result's retryable and delivery_state.
 */
#include "api/upload/mark_video_complete.h"

#include "api/url_encoding.h"
#include "common/json_writer.h"
#include "common/log.h"
#include "common/white_space.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace sorvane::api::upload {
namespace {

constexpr std::string_view kRetryableState = "notification_failed_retryable";

// An absent or blank address leaves the key out instead of sending null or an empty string. An
// address that passes is sent as given, untrimmed.
void add_address(nlohmann::json& body, const char* key, const std::optional<std::string>& address) {
  if (address && !common::is_blank(*address)) body[key] = *address;
}

MarkVideoCompleteResult result_of(VideoCompleteResponse payload) {
  return {std::move(payload.customer), payload.notification_enqueued, std::move(payload.delivery_state),
          payload.retryable, delivery_error_summary(payload.delivery_error)};
}

}  // namespace

// A type without a usable message is dropped as well: type "smtp" with a blank message gives
// nullopt, while " smtp " with " timed out " gives "smtp: timed out".
std::optional<std::string> delivery_error_summary(const std::optional<DeliveryErrorResponse>& error) {
  if (!error || !error->message || common::is_blank(*error->message)) return std::nullopt;
  const std::string message(common::trim_white_space(*error->message));
  if (error->type && !common::is_blank(*error->type)) {
    return fmt::format("{}: {}", common::trim_white_space(*error->type), message);
  }
  return message;
}

common::Expected<MarkVideoCompleteResult, std::string> mark_video_complete(
    const ApiConnection& api, const std::string& customer_id, const std::string& video_url,
    const std::optional<std::string>& auth_token, const std::optional<std::string>& social_video_url,
    const std::optional<bool>& force_notify, const std::optional<std::string>& thumbnail_url,
    const std::optional<std::string>& email_thumbnail_url) {
  auto logger = log::logger(log::kApi);
  // The id becomes one segment of the path, so an id that id_segment rejects ends the call before
  // a request is built.
  auto segment = id_segment(customer_id, "customer id");
  if (!segment) return common::unexpected(std::move(segment).error());
  const std::string path = "/api/customers/" + *segment + "/complete";
  const bool force = force_notify.value_or(false);
  logger->info("📧 mark_video_complete: PATCH {}{} (this enqueues the customer email job)", api.base_url(), path);
  logger->info("📧 mark_video_complete: video_url={}", video_url);
  if (social_video_url) logger->info("📧 mark_video_complete: social_video_url={}", *social_video_url);
  logger->info("📧 mark_video_complete: force_notify={}", force);

  nlohmann::json body{{"video_url", video_url}};
  add_address(body, "social_video_url", social_video_url);
  // Sent only when true, so an absent force_notify and an explicit false produce the same body.
  if (force) body["force_notify"] = true;
  add_address(body, "thumbnail_url", thumbnail_url);
  add_address(body, "email_thumbnail_url", email_thumbnail_url);
  auto reply = with_auth(api.request("PATCH", path).json_body(common::write_json(body, common::JsonKeyOrder::kByteOrder)),
                         auth_token)
                   .send();
  if (!reply) {
    logger->error("❌ mark_video_complete network error: {}", reply.error().description);
    return common::unexpected("Network error: " + reply.error().description);
  }
  const std::string text = reply_body_for<VideoCompleteResponse>(*reply);
  logger->info("📧 mark_video_complete response: status={} body_bytes={}", status_text(reply->status), text.size());

  // Parsed before the status is looked at, because a refusal's error and errors fields go into the
  // message built below.
  auto envelope = read_api_response<VideoCompleteResponse>(text);
  if (!envelope) {
    if (reply->is_success()) {
      return common::unexpected(fmt::format("Failed to parse mark-complete response: {} — body: {}",
                                            envelope.error().text(), body_excerpt(text)));
    }
    // A blank body also fails to parse; naming it as empty tells the reader more than the parser's
    // complaint would.
    const std::string detail = common::is_blank(text)
                                   ? std::string("empty response body")
                                   : fmt::format("{} — parse error: {}", body_excerpt(text), envelope.error().text());
    return common::unexpected(fmt::format("Failed to mark video complete ({}): {}", status_text(reply->status), detail));
  }
  if (!reply->is_success()) {
    return common::unexpected(
        api_error_message("mark video complete", reply->status, envelope->error, envelope->errors, text));
  }
  if (!envelope->success) {
    // Either sign is enough. A reply that omits retryable reads as false, yet still counts when
    // delivery_state is "notification_failed_retryable"; the result then keeps retryable as false,
    // so delivery_state matters too.
    if (envelope->data && (envelope->data->retryable || envelope->data->delivery_state == kRetryableState)) {
      const auto summary = delivery_error_summary(envelope->data->delivery_error);
      logger->warn(
          "⚠️ mark_video_complete saved upload but notification needs retry — delivery_state={} "
          "notification_enqueued={} delivery_error={}",
          envelope->data->delivery_state.value_or("unknown"), envelope->data->notification_enqueued,
          summary.value_or("not provided"));
      return result_of(std::move(*envelope->data));
    }
    std::string failure = envelope->error.value_or("Unknown error");
    logger->error("❌ mark_video_complete returned failure: {}", failure);
    return common::unexpected(std::move(failure));
  }
  // The result needs a customer, so a success without data is reported as an error.
  if (!envelope->data) {
    std::string failure = diagnose_missing_data<VideoCompleteResponse>("mark video complete", text);
    logger->error("❌ mark_video_complete PAYLOAD ERROR: {}", failure);
    return common::unexpected(std::move(failure));
  }
  logger->info("✅ mark_video_complete SUCCESS — delivery_state={} notification_enqueued={}",
               envelope->data->delivery_state.value_or("unknown"), envelope->data->notification_enqueued);
  return result_of(std::move(*envelope->data));
}

}  // namespace sorvane::api::upload
