#pragma once
// The one exchange behind every pass-through command: send the request once,
// read the reply's envelope, answer its payload value or the refusal text.
#include "api/customers.h"
#include "api/service_records.h"
#include "api/service_request.h"
#include "common/json_node.h"

#include <string_view>

namespace sorvane::api {

// What the reply's payload must be for the command to answer it.
enum class PayloadForm {
  kValue,  // any value, null included
  kList,   // a list
};

struct ForwardedReply {
  std::string_view payload_key;
  PayloadForm form;
  // The command's own refusal text when the service gives no `error`.
  std::string_view fallback_text;
};

// Sends `request` once and reads the reply as an envelope; the status is not
// looked at. A success envelope answers its payload members; a refusal the
// envelope's `error` (even empty), else `fallback_text`. "Network error: {}"
// when no reply came, "Failed to parse response: {}" when the body is not an
// envelope.
common::Expected<common::JsonNode, std::string> accepted_payload(const ServiceRequest& request,
                                                                std::string_view fallback_text);

// The status is not looked at: a success envelope answers its payload (null,
// or [] for a list, when absent or given twice); a refusal answers the
// envelope's `error` (even empty), else the fallback text. "Network error:
// {}" when no reply came, "Failed to parse response: {}" when the body is
// not an envelope.
CommandResult<RecordJson> forward(const ServiceRequest& request, const ForwardedReply& reply);

// A DELETE: null for a 2xx status, `failure_text` otherwise; the body is
// never read.
CommandResult<RecordJson> forward_delete(const ServiceRequest& request, std::string_view failure_text);

// The payload member named `key`; null when it is missing or given twice.
const common::JsonNode* single_member(const common::JsonNode& payload, std::string_view key);

// `data` as a request body: the same value, object keys in byte order.
std::string forwarded_body(const RecordJson& data);

}  // namespace sorvane::api
