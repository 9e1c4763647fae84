/*
 * Decides whether an address may be opened, and hands an address to GIO's default handler.
 * open_url_with_system() does no checking of its own, so url_opener_refusal() has to accept the
 * address first.
 */
#include "url_opener.h"

#include <gio/gio.h>

#include <stdexcept>

namespace sorvane::host {

std::optional<std::string> url_opener_refusal(std::string_view url) {
  for (const char byte : url) {
    const auto c = static_cast<unsigned char>(byte);
    // Compared as unsigned: a UTF-8 byte such as 0xC3 is 195 here, while as a signed char it would
    // be -61 and count as a control character.
    if (c <= 0x20 || c == 0x7F) return "Only https: addresses can be opened (the address holds a blank or control character)";
  }
  const std::string text(url);
  GError* error = nullptr;
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, &error);
  if (!parsed) {
    if (error) g_error_free(error);
    return "Only https: addresses can be opened";
  }
  const bool https = g_ascii_strcasecmp(g_uri_get_scheme(parsed), "https") == 0;
  const char* host = g_uri_get_host(parsed);
  const bool has_host = host != nullptr && host[0] != '\0';
  // `host` points into `parsed`, so has_host is worked out before this release.
  g_uri_unref(parsed);
  if (!https || !has_host) return "Only https: addresses can be opened";
  return std::nullopt;
}

void open_url_with_system(const std::string& url) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string message = error ? error->message : "no application handles https: addresses";
    if (error) g_error_free(error);
    throw std::runtime_error("Could not open the address: " + message);
  }
}

}  // namespace sorvane::host
