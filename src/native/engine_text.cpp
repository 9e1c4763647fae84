#include "native/engine_text.h"

#include <fmt/format.h>

namespace sorvane::native {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at `at`, or 0 with `invalid_end` set
// to where the maximal invalid part ends (one U+FFFD replaces it).
size_t valid_sequence(std::string_view bytes, size_t at, size_t& invalid_end) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  size_t continuation = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    invalid_end = at + 1;
    return 0;
  }
  size_t next = at + 1;
  for (size_t k = 0; k < continuation; ++k, ++next) {
    if (next >= bytes.size()) break;
    const auto byte = static_cast<unsigned char>(bytes[next]);
    if (byte < (k == 0 ? low : 0x80) || byte > (k == 0 ? high : 0xBF)) break;
    if (k + 1 == continuation) return continuation + 1;
  }
  invalid_end = next;
  return 0;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) {
      text.push_back(bytes[at++]);
      continue;
    }
    size_t invalid_end = at;
    const size_t length = valid_sequence(bytes, at, invalid_end);
    if (length > 0) {
      text.append(bytes.substr(at, length));
      at += length;
    } else {
      text.append(kReplacement);
      at = invalid_end;
    }
  }
  return text;
}

std::string nul_byte_text(size_t position) {
  return fmt::format("nul byte found in provided data at position: {}", position);
}

Result<std::string> engine_text(std::string_view text) {
  const size_t nul = text.find('\0');
  if (nul != std::string_view::npos) return fail(nul_byte_text(nul));
  return std::string(text);
}

Result<std::string> engine_path_text(std::string_view path) { return engine_text(utf8_lossy(path)); }

Result<std::optional<std::string>> optional_engine_path_text(
    const std::optional<std::string>& path) {
  if (!path) return std::optional<std::string>();
  auto text = engine_path_text(*path);
  if (!text) return fail(text.error());
  return std::optional<std::string>(std::move(text).value());
}

const char* c_text_or_null(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

std::vector<const char*> c_text_pointers(const std::vector<std::string>& texts) {
  std::vector<const char*> pointers;
  pointers.reserve(texts.size());
  for (const std::string& text : texts) pointers.push_back(text.c_str());
  return pointers;
}

}  // namespace sorvane::native
