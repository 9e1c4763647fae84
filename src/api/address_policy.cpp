#include "api/address_policy.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>

namespace sorvane::api {
namespace {

using CurlUrl = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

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

}  // namespace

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
