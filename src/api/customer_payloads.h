/*
 * Describes the one-customer and many-customers payloads to the envelope reader: each record names
 * the form its body is taken in and has a json_record_of overload, chosen by an empty
 * std::type_identity tag, that binds its member to a JSON key.
 */
#pragma once
// The payload records of the customer replies, read from the envelope.
#include "api/api_response.h"
#include "state/customer.h"

#include <type_traits>
#include <vector>

namespace sorvane::api {

struct CustomerResponse {
  static constexpr ReplyBody kReplyBody = ReplyBody::kText;
  state::Customer customer;
};

struct CustomersResponse {
  static constexpr ReplyBody kReplyBody = ReplyBody::kBytes;
  std::vector<state::Customer> customers;
};

constexpr auto json_record_of(std::type_identity<CustomerResponse>) {
  return common::json_record("CustomerResponse", common::required_field("customer", &CustomerResponse::customer));
}

constexpr auto json_record_of(std::type_identity<CustomersResponse>) {
  return common::json_record("CustomersResponse",
                             common::required_field("customers", &CustomersResponse::customers));
}

}  // namespace sorvane::api
