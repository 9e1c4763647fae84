// fetch_customers_today: the day manifest, read page by page.
#include "api/customer_payloads.h"
#include "api/customers.h"
#include "api/failure_texts.h"
#include "api/url_encoding.h"
#include "common/log.h"
#include "common/white_space.h"

namespace sorvane::api {
namespace {

constexpr int kPageSize = 100;
constexpr int kPageCap = 50;

std::string page_path(std::string_view date, int page) {
  if (date.empty()) return fmt::format("/api/customers?today=true&per_page={}&page={}", kPageSize, page);
  return fmt::format("/api/customers?date={}&per_page={}&page={}", percent_encode(date), kPageSize, page);
}

}  // namespace

CommandResult<std::vector<state::Customer>> fetch_customers_today(const ApiConnection& api,
                                                                  const std::optional<std::string>& auth_token,
                                                                  const std::optional<std::string>& jump_date) {
  const std::string date(jump_date ? common::trim_white_space(*jump_date) : std::string_view());
  std::vector<state::Customer> day;
  for (int page = 1; page <= kPageCap; ++page) {
    auto reply = with_auth(api.request("GET", page_path(date, page)), auth_token).send();
    if (!reply) return common::unexpected(network_error_text(reply.error()));
    if (reply->body_failure) return common::unexpected(parse_error_text(*reply->body_failure));
    const std::string body = reply_body_for<CustomersResponse>(*reply);
    if (auto bodiless = bodiless_refusal_text(*reply, body)) return common::unexpected(std::move(*bodiless));
    auto envelope = read_api_response<CustomersResponse>(body);
    if (!envelope) return common::unexpected(parse_error_text(envelope.error()));
    // Only the envelope decides; the status code is not looked at.
    if (!envelope->success) return common::unexpected(refusal_text(*envelope, UseErrors::kNo, "Unknown error"));
    // A page whose customers cannot be read fails the day rather than
    // ending it early: a silently shortened manifest would hide customers,
    // while a failure keeps the manifest the interface already shows.
    if (!envelope->data) {
      return common::unexpected(diagnose_missing_data<CustomersResponse>(
          fmt::format("read page {} of the day's customers", page), body));
    }
    auto& customers = envelope->data->customers;
    const std::size_t received = customers.size();
    day.insert(day.end(), std::make_move_iterator(customers.begin()), std::make_move_iterator(customers.end()));
    if (received < static_cast<std::size_t>(kPageSize)) break;
    if (page == kPageCap) {
      log::logger(log::kApi)->warn(
          "fetch_customers_today hit the {}-page cap ({} bookings) — day manifest may be truncated", kPageCap,
          day.size());
    }
  }
  return day;
}

}  // namespace sorvane::api
