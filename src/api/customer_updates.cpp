// create_customer, update_customer_contact and update_customer_status.
#include "api/customer_payloads.h"
#include "api/customers.h"
#include "api/failure_texts.h"
#include "api/url_encoding.h"
#include "common/json_writer.h"
#include "common/white_space.h"

#include <nlohmann/json.hpp>

namespace sorvane::api {
namespace {

// The reply read as a customer envelope: what came back, or the command's
// text for no reply / an unreadable reply.
struct CustomerReply {
  // The status is kept beside the envelope because update_customer_contact puts it in its failure
  // texts.
  HttpReply reply;
  // The raw body stays available for diagnosing missing data and for quoting an excerpt.
  std::string body;
  // An error in here means that a reply came but could not be read as an envelope.
  common::Expected<ApiResponse<CustomerResponse>, common::JsonReadError> envelope;
};

// Fails only when no reply arrived. An unreadable reply still counts as an answer, with the read
// error left in `envelope`, because the commands word that case differently.
common::Expected<CustomerReply, std::string> send_for_customer(const ServiceRequest& request) {
  auto reply = request.send();
  if (!reply) return common::unexpected(network_error_text(reply.error()));
  std::string body = reply_body_for<CustomerResponse>(*reply);
  auto envelope = read_api_response<CustomerResponse>(body);
  return CustomerReply{std::move(*reply), std::move(body), std::move(envelope)};
}

// The JSON body of a request, its keys in byte order.
std::string request_body(const nlohmann::json& fields) {
  // A new customer's fields, for example, go out as "email", "jump_date", "name", whatever order
  // they were added in.
  return common::write_json(fields, common::JsonKeyOrder::kByteOrder);
}

// The outcome of a create or status update, which look only at the
// envelope's `success`.
CommandResult<state::Customer> customer_or_refusal(CustomerReply answer, std::string_view action,
                                                   UseErrors use_errors, std::string_view fallback) {
  // An empty refusal must be caught before the envelope error below, which would otherwise report
  // it as a parse failure. This is the one place here where the status counts; a reply with
  // content is judged by its envelope.
  if (auto bodiless = bodiless_refusal_text(answer.reply, answer.body)) return common::unexpected(std::move(*bodiless));
  if (!answer.envelope) return common::unexpected(parse_error_text(answer.envelope.error()));
  auto& envelope = *answer.envelope;
  if (!envelope.success) return common::unexpected(refusal_text(envelope, use_errors, fallback));
  // Success without a customer is still a failure, since the command has no record to answer.
  if (!envelope.data) return common::unexpected(diagnose_missing_data<CustomerResponse>(action, answer.body));
  return std::move(envelope.data->customer);
}

}  // namespace

// Only the name is sent in every case; it is passed on without a check, so judging it is left to
// the service.
CommandResult<state::Customer> create_customer(const ApiConnection& api, const std::string& name,
                                               const std::optional<std::string>& email,
                                               const std::optional<std::string>& auth_token,
                                               const std::optional<std::string>& jump_date) {
  nlohmann::json fields{{"name", name}};
  // The e-mail goes as given (blanks included) and the date trimmed; either
  // is left out when there is nothing to send.
  if (email && !email->empty()) fields["email"] = *email;
  if (jump_date && !common::is_blank(*jump_date)) fields["jump_date"] = common::trim_white_space(*jump_date);
  auto answer = send_for_customer(
      with_auth(api.request("POST", "/api/customers").json_body(request_body(fields)), auth_token));
  // This covers only a request that got no reply; customer_or_refusal sorts out everything that
  // did arrive.
  if (!answer) return common::unexpected(std::move(answer).error());
  return customer_or_refusal(std::move(*answer), "create customer", UseErrors::kYes, "Failed to create customer");
}

// Unlike create and status updates, this command weighs the HTTP status as well as the envelope,
// and its refusals are built with the status so that the caller can tell a missing customer from
// other failures.
CommandResult<state::Customer> update_customer_contact(const ApiConnection& api, const std::string& customer_id,
                                                       const std::optional<std::string>& email,
                                                       const std::optional<std::string>& auth_token) {
  // `address` is a view into `email`, which outlives it here. An absent e-mail and a blank one
  // both become the empty view and are turned away before any request is made.
  const std::string_view address = email ? common::trim_white_space(*email) : std::string_view();
  if (address.empty()) return common::unexpected(std::string("No contact fields to update"));
  auto segment = id_segment(customer_id, "customer id");
  if (!segment) return common::unexpected(std::move(segment).error());

  auto answer = send_for_customer(with_auth(
      api.request("PATCH", "/api/customers/" + *segment).json_body(request_body({{"email", address}})), auth_token));
  if (!answer) return common::unexpected(std::move(answer).error());
  const HttpReply& reply = answer->reply;
  // An unreadable reply gets one of two texts. After a 2xx the service may already have stored the
  // e-mail, so the text speaks of the response; otherwise it speaks of the update and carries the
  // status.
  if (!answer->envelope) {
    const std::string reason = answer->envelope.error().text();
    if (reply.is_success()) {
      return common::unexpected(fmt::format("Failed to parse customer update response: {} — body: {}", reason,
                                            body_excerpt(answer->body)));
    }
    // A blank body leaves nothing to quote: an unreadable 404 without content gives "Failed to
    // update customer contact (404 Not Found): empty response body".
    const std::string detail = common::is_blank(answer->body)
                                   ? std::string("empty response body")
                                   : fmt::format("{} — parse error: {}", body_excerpt(answer->body), reason);
    return common::unexpected(
        fmt::format("Failed to update customer contact ({}): {}", status_text(reply.status), detail));
  }
  auto& envelope = *answer->envelope;
  // Both signals are required, so a non-2xx reply is a failure even when its envelope claims
  // success.
  if (reply.is_success() && envelope.success) {
    if (!envelope.data) {
      return common::unexpected(diagnose_missing_data<CustomerResponse>("update customer contact", answer->body));
    }
    return std::move(envelope.data->customer);
  }
  // The envelope's texts can be moved out because nothing reads them afterwards; the body is
  // passed along as well.
  return common::unexpected(api_error_message("update customer contact", reply.status, std::move(envelope.error),
                                              std::move(envelope.errors), answer->body));
}

// `status` is sent as given under the key "video_status"; no list of permitted values is applied
// here.
CommandResult<state::Customer> update_customer_status(const ApiConnection& api, const std::string& customer_id,
                                                      const std::string& status,
                                                      const std::optional<std::string>& auth_token) {
  auto segment = id_segment(customer_id, "customer id");
  if (!segment) return common::unexpected(std::move(segment).error());
  auto answer = send_for_customer(with_auth(
      api.request("PATCH", "/api/customers/" + *segment).json_body(request_body({{"video_status", status}})),
      auth_token));
  if (!answer) return common::unexpected(std::move(answer).error());
  // With UseErrors::kNo this command differs from create_customer, which passes kYes and its own
  // fallback text.
  return customer_or_refusal(std::move(*answer), "update customer status", UseErrors::kNo, "Unknown error");
}

}  // namespace sorvane::api
