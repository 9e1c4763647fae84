#include "shell/harness_hooks.h"

#include <glib.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace sorvane::shell {
namespace {

std::optional<std::string> read_unicode_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !g_utf8_validate(value, -1, nullptr)) return std::nullopt;
  return std::string(value);
}

// The Unicode White_Space property.
bool is_white_space(gunichar c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// `text` without surrounding white space; `text` must be valid UTF-8.
std::string_view trim_white_space(std::string_view text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  while (begin < end && is_white_space(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* last = g_utf8_prev_char(end);
    if (!is_white_space(g_utf8_get_char(last))) break;
    end = last;
  }
  return {begin, static_cast<std::size_t>(end - begin)};
}

std::string unicode_lower_case(std::string_view text) {
  std::unique_ptr<gchar, decltype(&g_free)> lowered(
      g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), &g_free);
  return lowered.get();
}

}  // namespace

std::optional<std::string> get_harness_auth() {
  auto token = read_unicode_env("SORVANE_HARNESS_TOKEN");
  if (!token || trim_white_space(*token).empty()) return std::nullopt;
  return token;
}

std::optional<std::string> get_harness_auto_combi() {
  const auto mode = read_unicode_env("SORVANE_HARNESS_AUTOCOMBI");
  if (!mode) return std::nullopt;
  auto normalised = unicode_lower_case(trim_white_space(*mode));
  if (normalised == "handcam" || normalised == "outside") return normalised;
  return std::nullopt;
}

}  // namespace sorvane::shell
