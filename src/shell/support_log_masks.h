#pragma once
// What must not leave the machine in a support excerpt: sign-in tokens,
// presigned URL credentials, customers' e-mail addresses and the user's name
// in folder paths.
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::shell {

// `line` (valid UTF-8) with, in this order:
//  1. the token after each "Bearer " replaced by "[REDACTED]";
//  2. e-mail addresses replaced by "[EMAIL]";
//  3. "/Users/<name>" replaced by "~";
//  4. every occurrence of `home` (the home folder as text) replaced by "~";
//  5. "/home/<name>" at the start of a path replaced by "~";
//  6. the query of each http(s) URL replaced by "[REDACTED]";
//  7. the value of each `...token` key (authToken=..., "token": "...")
//     replaced by "[REDACTED]".
std::string mask_support_line(std::string_view line, const std::optional<std::string>& home);

}  // namespace sorvane::shell
