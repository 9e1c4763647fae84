/*
 * Reads test-run settings from environment variables, each through read_unicode_env, which copies
 * the value. The mode and quality are trimmed and lower-cased before they are compared with fixed
 * words, so " HandCam " gives "handcam".
 */
#include "shell/harness_hooks.h"

#include <glib.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "common/white_space.h"

namespace sorvane::shell {
namespace {

std::optional<std::string> read_unicode_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !g_utf8_validate(value, -1, nullptr)) return std::nullopt;
  return std::string(value);
}

std::string unicode_lower_case(std::string_view text) {
  std::unique_ptr<gchar, decltype(&g_free)> lowered(
      g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), &g_free);
  // The returned string is built before `lowered` frees GLib's buffer.
  return lowered.get();
}

}  // namespace

std::optional<std::string> get_harness_auth() {
  auto token = read_unicode_env("SORVANE_HARNESS_TOKEN");
  // Blankness only decides whether there is a token; one with surrounding spaces comes back with
  // them.
  if (!token || common::is_blank(*token)) return std::nullopt;
  return token;
}

std::optional<std::string> get_harness_auto_combi() {
  const auto mode = read_unicode_env("SORVANE_HARNESS_AUTOCOMBI");
  if (!mode) return std::nullopt;
  auto normalised = unicode_lower_case(common::trim_white_space(*mode));
  if (normalised == "handcam" || normalised == "outside") return normalised;
  // An unknown mode is treated like an unset one.
  return std::nullopt;
}

bool harness_renders_preview() {
  const auto quality = read_unicode_env("SORVANE_HARNESS_RENDER_QUALITY");
  return quality && unicode_lower_case(common::trim_white_space(*quality)) == "preview";
}

}  // namespace sorvane::shell
