#pragma once
// Opens web addresses with the system's browser. Only https: addresses: a
// path, file: or any other scheme could start a local program or open a
// local file, and plain http: the download page has no need of.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::host {

// Nothing when `url` is an absolute https: address with a host; otherwise
// why it is refused.
std::optional<std::string> url_opener_refusal(std::string_view url);

// Hands an accepted address to the system; throws std::runtime_error when
// it cannot.
using OpenUrl = std::function<void(const std::string& url)>;

// The desktop's default handler for https: (GIO).
void open_url_with_system(const std::string& url);

}  // namespace sorvane::host
