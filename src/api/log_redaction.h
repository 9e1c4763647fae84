#pragma once
// Service replies quoted in log lines hold customers' personal data; logs
// travel in support reports, so those values are hidden first.
#include <string>
#include <string_view>

namespace sorvane::api {

// `body` with the JSON string values of "qr_code" keys in mask_qr's form,
// those of "email" and "phone" keys as "[redacted]", and any other e-mail
// address as "[email]". Works on partial or malformed JSON as well.
std::string redact_customer_values(std::string_view body);

// The excerpt of `body` that a log line may quote: redacted, then cut to
// kBodyExcerptChars characters.
std::string loggable_body_excerpt(std::string_view body);

}  // namespace sorvane::api
