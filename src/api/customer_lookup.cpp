// fetch_customer_by_qr: the open lookup by QR code, then the signed-in
// re-read that fills the fields the open lookup leaves out.
#include "api/customer_payloads.h"
#include "api/customers.h"
#include "api/failure_texts.h"
#include "api/log_redaction.h"
#include "api/url_encoding.h"
#include "common/log.h"
#include "common/qr_mask.h"
#include "common/white_space.h"

namespace sorvane::api {
namespace {

// `text` with the code itself replaced by its masked form, for a service
// text that echoes the code back.
std::string without_code(std::string text, std::string_view code, const std::string& masked) {
  // The search uses the trimmed code, so an echo that lost the scan's surrounding blanks is still
  // masked.
  const std::string_view trimmed = common::trim_white_space(code);
  // An empty search text is found at every position, so a blank code would keep the loop below
  // inserting the mask without end.
  if (trimmed.empty()) return text;
  // Each search resumes behind the mask just put in, which keeps the loop finite even where the
  // mask contains the code.
  for (std::size_t at = text.find(trimmed); at != std::string::npos; at = text.find(trimmed, at + masked.size())) {
    text.replace(at, trimmed.size(), masked);
  }
  return text;
}

// The signed-in read of the customer the lookup found; nothing (after one
// warning) when it fails in any way.
std::optional<state::Customer> reread_customer(const ApiConnection& api, const std::string& id,
                                               const std::optional<std::string>& auth_token) {
  auto log = log::logger(log::kApi);
  auto segment = id_segment(id, "customer id");
  if (!segment) {
    log->warn("QR lookup hydration network failed for customer={}: request not sent: {}", id, segment.error());
    return std::nullopt;
  }
  auto reply = with_auth(api.request("GET", "/api/customers/" + *segment), auth_token).send();
  if (!reply) {
    log->warn("QR lookup hydration network failed for customer={}: {}", id, reply.error().description);
    return std::nullopt;
  }
  const std::string body = reply_body_for<CustomerResponse>(*reply);
  // The body is read before the status is looked at, so a failed reply without a readable envelope
  // ends as a parse failure, its status left out of the warning.
  auto envelope = read_api_response<CustomerResponse>(body);
  if (!envelope) {
    log->warn("QR lookup hydration parse failed for customer={}: {} — body: {}", id, envelope.error().text(),
              loggable_body_excerpt(body));
    return std::nullopt;
  }
  // Status and envelope must both report success: a 200 with `success` false is a failure, and so
  // is a 500 with it true.
  if (!reply->is_success() || !envelope->success) {
    // The detail is `error` if present, else `errors` joined by commas, else the body excerpt.
    // Each is redacted, since a service text may quote customer values.
    const std::string detail = envelope->error    ? redact_customer_values(*envelope->error)
                               : envelope->errors ? redact_customer_values(fmt::format("{}", fmt::join(*envelope->errors, ", ")))
                                                  : loggable_body_excerpt(body);
    log->warn("QR lookup hydration failed for customer={} status={}: {}", id, status_text(reply->status), detail);
    return std::nullopt;
  }
  if (!envelope->data) {
    log->warn("QR lookup hydration returned success without customer data: {}", loggable_body_excerpt(body));
    return std::nullopt;
  }
  return std::move(envelope->data->customer);
}

}  // namespace

// A failure of the open lookup fails the command, while the signed-in re-read can only replace a
// record already in hand. The lookup is checked in order for transport, empty refusal, readable
// JSON, success and payload, each with its own text.
CommandResult<state::Customer> fetch_customer_by_qr(const ApiConnection& api, const std::string& qr_code,
                                                    const std::optional<std::string>& auth_token) {
  auto log = log::logger(log::kApi);
  const std::string masked = common::mask_qr(qr_code);
  log->info("🔍 QR lookup: searching for customer with code: \"{}\"", masked);
  // The code is encoded untrimmed: the service matches what was scanned.
  log->info("🔍 QR lookup URL: {}/api/customers/by_qr/<redacted>", api.base_url());
  // The open lookup never carries the sign-in token.
  auto reply = api.request("GET", "/api/customers/by_qr/" + percent_encode(qr_code)).send();
  if (!reply) {
    log->error("❌ QR lookup NETWORK ERROR: {}", reply.error().description);
    return common::unexpected(network_error_text(reply.error()));
  }
  const std::string body = reply_body_for<CustomerResponse>(*reply);
  log->info("🔍 QR lookup response: status={}, body_bytes={}", status_text(reply->status), body.size());

  if (auto bodiless = bodiless_refusal_text(*reply, body)) {
    log->error("❌ QR lookup FAILED: {}", *bodiless);
    return common::unexpected(std::move(*bodiless));
  }
  auto envelope = read_api_response<CustomerResponse>(body);
  if (!envelope) {
    log->error("❌ QR lookup PARSE ERROR: {}", envelope.error().text());
    return common::unexpected(parse_error_text(envelope.error()));
  }
  if (!reply->is_success() || !envelope->success) {
    // Only the logged copy has the code masked; the caller receives the refusal text unchanged.
    std::string text = refusal_text(*envelope, UseErrors::kYes, "Unknown error");
    log->warn("❌ QR lookup FAILED: {} — QR code was: \"{}\"", without_code(text, qr_code, masked), masked);
    return common::unexpected(std::move(text));
  }
  if (!envelope->data) {
    // The diagnosis is made twice: from the raw body for the caller, from the redacted body for
    // the log line.
    std::string text = diagnose_missing_data<CustomerResponse>("look up customer by QR", body);
    log->error("❌ QR lookup PAYLOAD ERROR: {}",
               diagnose_missing_data<CustomerResponse>("look up customer by QR", redact_customer_values(body)));
    return common::unexpected(std::move(text));
  }
  state::Customer found = std::move(envelope->data->customer);
  log->info("✅ QR lookup SUCCESS: matched customer \"{}\" ({})", found.name, found.id);

  // An absent and an empty token both count as not signed in, so the open lookup's record is the
  // answer.
  if (!auth_token || auth_token->empty()) return found;
  auto full = reread_customer(api, found.id, auth_token);
  // reread_customer has already logged the reason, so the lookup's record is answered without
  // another message.
  if (!full) return found;
  log->info("✅ QR lookup hydrated authenticated customer \"{}\" ({})", full->name, full->id);
  return std::move(*full);
}

}  // namespace sorvane::api
