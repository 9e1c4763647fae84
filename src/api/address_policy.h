#pragma once
// Where the client may send a request: https:// anywhere, http:// only to a
// loopback host (the local development service). Plain HTTP elsewhere would
// carry sign-in tokens and customer data readable on the way.
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::api {

// Nothing when `url` may be used; otherwise why not, without the address's
// path or query (they may hold a QR code or a presigned signature).
std::optional<std::string> address_refusal(std::string_view url);

}  // namespace sorvane::api
