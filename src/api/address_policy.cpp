/*
 * Decides whether a web address may be used and answers with a reason when it may not; an empty
 * result means permission. Both policies let libcurl split the URL rather than searching its text,
 * and both accept https. They differ on plain http: media addresses must share the configured
 * service's origin, other addresses must name this computer.
 */
#include "api/address_policy.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>

#include "common/ascii_case.h"

namespace sorvane::api {
namespace {

using CurlUrl = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// libcurl allocates the text, so it is copied and then released with curl_free.
std::optional<std::string> url_part(const CurlUrl& url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url.get(), part, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string value(text);
  curl_free(text);
  return value;
}

// A loopback name or address literal; "127.example.com" is not one.
bool is_loopback_host(const std::string& host) {
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return host == "localhost" || host == "[::1]";
}

// Null when libcurl rejects the text, which includes an address without a scheme.
CurlUrl parsed_url(std::string_view url) {
  CurlUrl parsed(curl_url(), &curl_url_cleanup);
  if (parsed && curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) parsed.reset();
  return parsed;
}

// "scheme://host:port", the port spelled out even when it is the scheme's
// default; none when `url` is not an absolute URL.
std::optional<std::string> origin_of(std::string_view url) {
  const CurlUrl parsed = parsed_url(url);
  if (!parsed) return std::nullopt;
  const auto scheme = url_part(parsed, CURLUPART_SCHEME);
  const auto host = url_part(parsed, CURLUPART_HOST);
  char* port = nullptr;
  if (!scheme || !host || curl_url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string origin = common::ascii_lower(*scheme) + "://" + common::ascii_lower(*host) + ":" + port;
  curl_free(port);
  return origin;
}

}  // namespace

std::optional<std::string> media_address_refusal(std::string_view url, std::string_view service_base_url) {
  const auto origin = origin_of(url);
  if (!origin) return "the address is not an absolute http(s) URL";
  if (origin->starts_with("https://")) return std::nullopt;
  const auto service = origin_of(service_base_url);
  const bool plain_service = service && service->starts_with("http://");
  // Scheme, host and port must all match: a service at port 8080 does not admit port 8081 on the
  // same host.
  if (plain_service && origin == service) return std::nullopt;
  return "only https:// addresses are fetched" +
         (plain_service ? " (plain http:// only from the service at " + *service + ")" : std::string()) + ", not " +
         *origin;
}

std::optional<std::string> address_refusal(std::string_view url) {
  CurlUrl parsed(curl_url(), &curl_url_cleanup);
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
    return "the address is not an absolute http(s) URL";
  }
  const auto scheme = url_part(parsed, CURLUPART_SCHEME);
  const auto host = url_part(parsed, CURLUPART_HOST);
  if (scheme == "https") return std::nullopt;
  if (scheme == "http" && host && is_loopback_host(*host)) return std::nullopt;
  return "the address must use https:// (plain http:// only to this computer), not " + scheme.value_or("?") +
         "://" + host.value_or("?");
}

}  // namespace sorvane::api
