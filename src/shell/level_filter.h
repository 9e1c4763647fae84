#pragma once
// The one level filter of every writer, in spdlog's SPDLOG_LEVEL syntax:
// "debug", "info,sorvane_desktop_lib::api=debug", ...
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::shell {

inline constexpr std::string_view kDefaultLevelFilter = "info";

// `value` when every directive in it names a known level, else "info"; an
// unset or empty value is "info" too. Nothing is reported either way.
std::string level_filter_from(std::optional<std::string_view> value);

// The filter from $SPDLOG_LEVEL.
std::string level_filter_from_env();

// Makes `filter` the level of every logger, present and future.
void apply_level_filter(const std::string& filter);

}  // namespace sorvane::shell
