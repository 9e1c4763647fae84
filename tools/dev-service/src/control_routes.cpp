// Test controls under /__control/, reachable only with the control secret:
// script replies, read or clear the request log, read the state, add
// customers, reset.
#include "crypto.h"
#include "customer_json.h"
#include "fault_script.h"
#include "routes.h"
#include "session_auth.h"

namespace sorvane::devservice {
namespace {

constexpr const char* kSecretHeader = "X-Control-Secret";

// Builds one JSON picture of the state for tests to compare. Sessions, dropzones and the request
// log are left out; the log has its own route.
Json state_json(ServiceState& state) {
  Json customers = Json::array();
  for (const CustomerRecord& c : state.customers) {
    Json record = customer_json(state, c, CustomerView::full);
    // These fields are set on top of the full customer view, so tests can see them whatever that
    // view contains.
    record["delivery_state"] = c.delivery_state;
    record["thumbnail_url"] = c.thumbnail_url;
    record["email_thumbnail_url"] = c.email_thumbnail_url;
    record["photo_urls"] = c.photo_urls;
    // Three outcomes: null means the choice was never recorded, which a test can tell from an
    // explicit false.
    record["photos_purchased_upfront"] = c.photos_purchased_upfront ? Json(*c.photos_purchased_upfront) : Json(nullptr);
    customers.push_back(record);
  }
  Json users = Json::array();
  for (const UserAccount& u : state.users) users.push_back(user_json(state, u));
  Json objects = Json::array();
  // The map iterates in key order, so the list does not depend on the order in which objects were
  // stored.
  for (const auto& [key, o] : state.objects) {
    objects.push_back({{"key", key}, {"size", o.size}, {"etag", o.etag}, {"content_type", o.content_type}});
  }
  Json uploads = Json::array();
  for (const auto& [id, u] : state.multipart_uploads) {
    Json parts = Json::array();
    // Parts come out by ascending number, even when part 2 arrived before part 1.
    for (const auto& [number, part] : u.parts) parts.push_back({{"part_number", number}, {"etag", part.etag}, {"size", part.size}});
    uploads.push_back({{"upload_id", id}, {"key", u.key}, {"customer_id", u.customer_id}, {"parts", parts}});
  }
  Json candidates = Json::array();
  for (const CorpusCandidate& c : state.corpus_candidates) {
    candidates.push_back({{"id", c.id}, {"status", c.status}, {"upload_key", c.upload_key}, {"data", c.data}});
  }
  // pending_scripts counts queued scripts, not replies: one script holding three replies counts as
  // 1.
  return {{"users", users},
          {"customers", customers},
          {"render_jobs", state.render_jobs},
          {"edit_sessions", state.edit_sessions},
          {"support_reports", state.support_reports},
          {"deliveries", state.deliveries},
          {"objects", objects},
          {"multipart_uploads", uploads},
          {"corpus_candidates", candidates},
          {"pending_scripts", state.scripts.size()}};
}

// Customers given as {"name", "email", "jump_date", "jump_time", "qr_code",
// "video_status"}; missing dates are today, missing codes "SORVANE:<id>".
Reply add_customers(ServiceState& state, const httplib::Request& req) {
  // With exceptions turned off, malformed JSON yields a discarded value. That is no array, so the
  // check below answers it with 400 as well.
  const Json list = Json::parse(req.body, nullptr, false);
  if (!list.is_array()) return failure(400, "Expected a JSON array of customers");
  // New customers join the first dropzone; with no dropzone at all the id stays empty.
  const std::string dropzone_id = state.dropzones.empty() ? "" : state.dropzones.front().id;
  Json added = Json::array();
  for (const Json& spec : list) {
    if (!spec.is_object() || trimmed(spec.value("name", "")).empty()) return failure(400, "Each customer needs a name");
    CustomerRecord customer;
    // The id must come before the default QR code, which is built from it: id 1001 gives
    // "SORVANE:1001".
    customer.id = state.issue_id();
    customer.name = spec.value("name", "");
    customer.email = spec.value("email", "");
    customer.jump_date = spec.value("jump_date", local_date_today());
    customer.jump_time = spec.value("jump_time", "");
    customer.qr_code = spec.value("qr_code", "SORVANE:" + customer.id);
    customer.video_status = spec.value("video_status", "pending");
    customer.dropzone_id = dropzone_id;
    // The vector gets a copy, and the reply is built from the local record, so growth of the
    // vector does not matter to it.
    state.customers.push_back(customer);
    added.push_back(customer_json(state, customer, CustomerView::full));
  }
  return {201, success_with({{"customers", added}})};
}

}  // namespace

// Each route is registered through the guarded wrapper. A route added without it would answer
// requests that lack the secret.
void install_control_routes(Router& router, RouteContext& ctx) {
  // Every control route checks the secret first, in constant time.
  auto guarded = [&ctx](Handler handler) -> Handler {
    // The handler is captured by value because the returned function outlives this call. The
    // context is held by reference and must outlive the router.
    return [&ctx, handler](const httplib::Request& req, httplib::Response& res) {
      if (!equal_secrets(req.get_header_value(kSecretHeader), ctx.settings.control_secret)) {
        return send(res, failure(403, "Control secret required"));
      }
      handler(req, res);
    };
  };
  // The log is copied inside with and sent after it returns, so a slow client does not hold up
  // access to the state.
  router.add_control("GET", "/__control/requests", guarded([&ctx](const httplib::Request&, httplib::Response& res) {
    send_json(res, 200, ctx.store.with([](ServiceState& s) { return Json(s.requests); }));
  }));
  router.add_control("DELETE", "/__control/requests", guarded([&ctx](const httplib::Request&, httplib::Response& res) {
    ctx.store.with([](ServiceState& s) { s.requests.clear(); });
    send(res, {200, success_with()});
  }));
  router.add_control("POST", "/__control/script", guarded([&ctx](const httplib::Request& req, httplib::Response& res) {
    try {
      // Parsing comes before the state is touched. A bad script throws here, leaves the queue as
      // it was, and its message becomes the 400 reply.
      RouteScript script = parse_route_script(Json::parse(req.body));
      // Appended, so scripts already queued keep their place ahead of this one.
      ctx.store.with([&](ServiceState& s) { s.scripts.push_back(std::move(script)); });
      send(res, {200, success_with()});
    } catch (const std::exception& error) {
      send(res, failure(400, error.what()));
    }
  }));
  router.add_control("DELETE", "/__control/script", guarded([&ctx](const httplib::Request&, httplib::Response& res) {
    // Cleared before the release; in the other order, a request arriving in between could still
    // pick up a queued stall and remain waiting.
    ctx.store.with([](ServiceState& s) { s.scripts.clear(); });
    // Emptying the queue does not reach requests that have already taken a stalled reply, so those
    // are let go separately.
    ctx.store.release_waits();
    send(res, {200, success_with()});
  }));
  router.add_control("GET", "/__control/state", guarded([&ctx](const httplib::Request&, httplib::Response& res) {
    // The whole picture is built within one call of with, so its lists belong to the same moment.
    send_json(res, 200, ctx.store.with(state_json));
  }));
  router.add_control("POST", "/__control/customers", guarded([&ctx](const httplib::Request& req, httplib::Response& res) {
    send(res, ctx.store.with([&](ServiceState& s) { return add_customers(s, req); }));
  }));
  router.add_control("POST", "/__control/reset", guarded([&ctx](const httplib::Request&, httplib::Response& res) {
    ctx.reset();
    send(res, {200, success_with()});
  }));
}

}  // namespace sorvane::devservice
