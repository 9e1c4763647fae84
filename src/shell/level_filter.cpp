#include "shell/level_filter.h"

#include <spdlog/cfg/helpers.h>
#include <spdlog/spdlog.h>

#include <cstdlib>

#include "common/ascii_case.h"
#include "common/white_space.h"

namespace sorvane::shell {
namespace {

bool is_level_name(std::string_view name) {
  const std::string lower = common::ascii_lower(name);
  return lower == "off" || spdlog::level::from_str(lower) != spdlog::level::off;
}

// spdlog itself skips directives it cannot read and keeps the others; a
// value with any unreadable directive is refused whole instead, so a typo
// never yields a filter the user did not mean.
bool is_valid_filter(std::string_view value) {
  // spdlog ignores longer values entirely.
  constexpr size_t kMaxLength = 512;
  if (value.size() > kMaxLength) return false;
  bool any = false;
  while (!value.empty()) {
    const auto comma = value.find(',');
    const std::string_view directive = value.substr(0, comma);
    value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    if (directive.empty()) continue;
    const auto equals = directive.find('=');
    const std::string_view level = common::trim_ascii_blanks(
        equals == std::string_view::npos ? directive : directive.substr(equals + 1));
    if (!is_level_name(level)) return false;
    any = true;
  }
  return any;
}

}  // namespace

std::string level_filter_from(std::optional<std::string_view> value) {
  if (value && is_valid_filter(*value)) return std::string(*value);
  return std::string(kDefaultLevelFilter);
}

std::string level_filter_from_env() {
  const char* value = std::getenv("SPDLOG_LEVEL");
  return level_filter_from(value ? std::optional<std::string_view>(value) : std::nullopt);
}

void apply_level_filter(const std::string& filter) {
  // Loggers without a directive of their own take the global level, which
  // is "info" unless the filter names another.
  spdlog::set_level(spdlog::level::info);
  spdlog::cfg::helpers::load_levels(filter);
}

}  // namespace sorvane::shell
