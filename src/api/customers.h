#pragma once
// The commands on the day's customers kept by the service. Each answers a
// `Customer` (a list for the day manifest) or the error text the interface
// shows; none keeps anything between calls.
#include "api/api_connection.h"
#include "common/expected.h"
#include "state/customer.h"

#include <optional>
#include <string>
#include <vector>

namespace sorvane::api {

template <typename T>
using CommandResult = common::Expected<T, std::string>;

// The customer whose QR code is `qr_code`: looked up without sign-in, then,
// with a non-empty `auth_token`, read again signed in (the whole record);
// a failed re-read still answers the lookup's record.
CommandResult<state::Customer> fetch_customer_by_qr(const ApiConnection& api, const std::string& qr_code,
                                                    const std::optional<std::string>& auth_token);

// The customers of `jump_date` (trimmed; blank or absent: today), page by
// page, 100 to a page, at most 50 pages.
CommandResult<std::vector<state::Customer>> fetch_customers_today(const ApiConnection& api,
                                                                  const std::optional<std::string>& auth_token,
                                                                  const std::optional<std::string>& jump_date);

CommandResult<state::Customer> create_customer(const ApiConnection& api, const std::string& name,
                                               const std::optional<std::string>& email,
                                               const std::optional<std::string>& auth_token,
                                               const std::optional<std::string>& jump_date);

// Sets the customer's e-mail (trimmed). Failure texts carry the HTTP status,
// so a 404 reads "404 Not Found" and the caller creates the customer.
CommandResult<state::Customer> update_customer_contact(const ApiConnection& api, const std::string& customer_id,
                                                       const std::optional<std::string>& email,
                                                       const std::optional<std::string>& auth_token);

CommandResult<state::Customer> update_customer_status(const ApiConnection& api, const std::string& customer_id,
                                                      const std::string& status,
                                                      const std::optional<std::string>& auth_token);

}  // namespace sorvane::api
