/*
 * Hides personal values by pattern instead of parsing, so cut or malformed JSON is covered too:
 * keyed values go first, then any e-mail addresses left over.
 */
#include "api/log_redaction.h"

#include "api/api_error_message.h"
#include "common/path_text.h"
#include "common/qr_mask.h"

#include <re2/re2.h>

namespace sorvane::api {
namespace {

// Group 1 is the key, group 2 the value with its escapes. A value may also end with the text, so a
// cut `"phone":"12` is still hidden.
const RE2& personal_value_pattern() {
  static const RE2 pattern(R"re("(qr_code|email|phone)"\s*:\s*"((?:[^"\\]|\\.)*)(?:"|\\?$))re");
  return pattern;
}

const RE2& email_address_pattern() {
  static const RE2 pattern(R"re([A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(?:\.[A-Za-z0-9\-]+)+)re");
  return pattern;
}

}  // namespace

std::string redact_customer_values(std::string_view body) {
  const std::string text = common::utf8_lossy(body);
  std::string redacted;
  redacted.reserve(text.size());
  re2::StringPiece groups[3];
  std::size_t at = 0;
  while (at < text.size() &&
         personal_value_pattern().Match(text, at, text.size(), RE2::UNANCHORED, groups, 3)) {
    const auto offset = [&](const re2::StringPiece& piece) { return static_cast<std::size_t>(piece.data() - text.data()); };
    const std::size_t value_begin = offset(groups[2]);
    redacted.append(text, at, value_begin - at);
    redacted += groups[1] == "qr_code" ? common::mask_qr(std::string(groups[2])) : "[redacted]";
    // Resuming behind the original value means an inserted mask is never scanned again.
    at = value_begin + groups[2].size();  // the closing quote, if any, stays
  }
  redacted.append(text, at, std::string::npos);
  RE2::GlobalReplace(&redacted, email_address_pattern(), "[email]");
  return redacted;
}

// Redaction precedes the cut, because an address cut in half might no longer match.
std::string loggable_body_excerpt(std::string_view body) { return body_excerpt(redact_customer_values(body)); }

}  // namespace sorvane::api
