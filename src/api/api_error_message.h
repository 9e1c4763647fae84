#pragma once
// How a refused service call is described to the operator, and the pieces
// of a reply that failure texts quote.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::api {

// Reply bodies are quoted in failure texts and log lines up to this many
// characters (Unicode scalar values).
inline constexpr std::size_t kBodyExcerptChars = 300;

// The first kBodyExcerptChars characters of `body` (bytes that are not UTF-8
// replaced), untrimmed.
std::string body_excerpt(std::string_view body);

// "404 Not Found"; a code without a standard reason phrase is
// "{code} <unknown status code>".
std::string status_text(long status);

// For 401: "Session expired while trying to {action}. Sign in again, then
// retry." Otherwise "Failed to {action} ({status_text}): {detail}" where the
// detail is `error` when present (else `errors` joined with ", ") if that
// candidate is not blank, else the body's excerpt.
std::string api_error_message(std::string_view action, long status, std::optional<std::string> error,
                              std::optional<std::vector<std::string>> errors, std::string_view body);

}  // namespace sorvane::api
