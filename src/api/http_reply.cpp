#include "api/http_reply.h"

#include "common/ascii_case.h"
#include "common/path_text.h"

#include <iconv.h>

#include <cerrno>
#include <memory>
#include <string_view>

namespace sorvane::api {
namespace {

// The charset parameter of a media type ("text/html; charset=ISO-8859-1"),
// lower-cased, without quotes; empty without one.
std::string charset_of(std::string_view content_type) {
  const std::string lowered = common::ascii_lower(content_type);
  const std::size_t at = lowered.find("charset=");
  if (at == std::string::npos) return {};
  std::string_view value = std::string_view(lowered).substr(at + 8);
  value = value.substr(0, value.find(';'));
  while (!value.empty() && (value.front() == ' ' || value.front() == '"')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '"')) value.remove_suffix(1);
  return std::string(value);
}

// `bytes` in `charset` as UTF-8, an undecodable byte replaced by U+FFFD;
// nothing when iconv does not know the charset.
std::optional<std::string> decode_with_iconv(std::string_view bytes, const std::string& charset) {
  iconv_t opened = iconv_open("UTF-8", charset.c_str());
  if (opened == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const std::unique_ptr<void, int (*)(iconv_t)> converter(opened, &iconv_close);
  std::string text;
  char buffer[4096];
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  while (in_left > 0) {
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t result = iconv(converter.get(), &in, &in_left, &out, &out_left);
    text.append(buffer, out - buffer);
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      text += "\xEF\xBF\xBD";  // an undecodable or cut-off byte
      ++in;
      --in_left;
    }
  }
  return text;
}

}  // namespace

std::string HttpReply::text() const {
  if (body_failure) return {};
  const std::string charset = charset_of(content_type);
  if (!charset.empty() && charset != "utf-8" && charset != "utf8") {
    if (auto decoded = decode_with_iconv(body, charset)) return *decoded;
  }
  return common::utf8_lossy(body);
}

}  // namespace sorvane::api
