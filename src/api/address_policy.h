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

// Where media the page names may be fetched from: https:// anywhere, plain
// http:// only from the configured service's own origin (`service_base_url`:
// the same scheme, host and port), never another port of this computer.
// Nothing when `url` may be fetched; otherwise why not, naming the address's
// scheme, host and port (its path and query may hold a signature).
std::optional<std::string> media_address_refusal(std::string_view url, std::string_view service_base_url);

}  // namespace sorvane::api
