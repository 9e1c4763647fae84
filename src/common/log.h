#pragma once
// Log targets and the loggers that write under them. Every line carries the
// module path of the code that logged it; these are the system's own names.
#include <spdlog/spdlog.h>

#include <memory>
#include <string_view>

namespace sorvane::log {

inline constexpr std::string_view kShell = "sorvane_desktop_lib";
inline constexpr std::string_view kApi = "sorvane_desktop_lib::api";
inline constexpr std::string_view kVideo = "sorvane_desktop_lib::video";
inline constexpr std::string_view kRender = "sorvane_desktop_lib::render";
inline constexpr std::string_view kNative = "sorvane_desktop_lib::native";
inline constexpr std::string_view kAnalysis = "sorvane_desktop_lib::analysis";
inline constexpr std::string_view kQr = "sorvane_desktop_lib::qr";

// The logger for `target`. It shares the writers, format and level filter
// installed at start-up; before that it writes through spdlog's default.
// Installing logging drops loggers made earlier, so ask for the logger where
// it is used rather than keeping one from before start-up.
std::shared_ptr<spdlog::logger> logger(std::string_view target);

}  // namespace sorvane::log
