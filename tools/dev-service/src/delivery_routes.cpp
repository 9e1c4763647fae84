// Marking a customer's video complete, which enqueues the customer's e-mail.
#include "customer_json.h"
#include "routes.h"
#include "session_auth.h"

namespace sorvane::devservice {
namespace {

// Gives the field's text as it was sent, untrimmed, or an empty string when it is absent or blank.
// The value() call cannot fail, since a missing field has already taken the empty branch.
std::string optional_address(const Json& body, const char* key) {
  return trimmed(text_field(body, key).value_or("")).empty() ? std::string() : text_field(body, key).value();
}

Reply mark_complete(ServiceState& state, UserAccount& user, const httplib::Request& req) {
  CustomerRecord* customer = customer_of_dropzone(state, req.matches[1], user.dropzone_id);
  if (!customer) return failure(404, "Customer not found");
  const auto body = json_object_body(req);
  if (!body) return failure(400, "Request body must be a JSON object");
  const std::string video_url = text_field(*body, "video_url").value_or("");
  if (trimmed(video_url).empty()) return failure(422, "Video url can't be blank");
  // Only the JSON value true forces a message; the text "true" or the number 1 does not.
  const bool force = body->value("force_notify", Json(false)) == Json(true);

  // The same video again, unforced, is not sent twice.
  const bool already = customer->video_status == "delivered" && customer->video_url == video_url && !force;
  // Stored only after the comparison above, which needs the previous address. The other way round,
  // any new video for a delivered customer would look like a repeat.
  customer->video_url = video_url;
  // For this link and the two below, an absent or blank field keeps what an earlier call stored.
  if (auto social = optional_address(*body, "social_video_url"); !social.empty()) customer->social_video_url = social;
  if (auto poster = optional_address(*body, "thumbnail_url"); !poster.empty()) customer->thumbnail_url = poster;
  if (auto poster = optional_address(*body, "email_thumbnail_url"); !poster.empty()) customer->email_thumbnail_url = poster;

  bool enqueued = false;
  if (already) {
    // The video status stays delivered and nothing is queued, although links sent with this call
    // have been stored.
    customer->delivery_state = "already_delivered";
  } else if (customer->email.empty()) {
    customer->delivery_state = "uploaded_no_contact";
    // Not marked delivered, so the same call made again after an e-mail address was added is no
    // repeat and queues the message.
    customer->video_status = "uploaded";
  } else {
    enqueued = true;
    customer->delivery_state = force ? "notification_queued_force" : "notification_queued";
    customer->video_status = "delivered";
    // The entry holds its own copies of the address and links, so later changes to the customer do
    // not alter a queued message.
    state.deliveries.push_back({{"customer_id", customer->id},
                                {"to", customer->email},
                                {"video_url", customer->video_url},
                                {"social_video_url", customer->social_video_url},
                                {"thumbnail_url", customer->thumbnail_url},
                                {"email_thumbnail_url", customer->email_thumbnail_url},
                                {"forced", force},
                                {"queued_at", utc_now_rfc3339()}});
  }
  // All three outcomes answer 200; the caller tells them apart by delivery_state and
  // notification_enqueued.
  return {200, success_with({{"customer", customer_json(state, *customer, CustomerView::full)},
                             {"notification_enqueued", enqueued},
                             {"delivery_state", customer->delivery_state},
                             {"retryable", false},
                             {"delivery_error", nullptr}})};
}

}  // namespace

void install_delivery_routes(Router& router, RouteContext& ctx) {
  router.add("PATCH", "/api/customers/([^/]+)/complete", signed_in(ctx, mark_complete));
}

}  // namespace sorvane::devservice
