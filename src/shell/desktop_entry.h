#pragma once
// The desktop's menu entry of an installed application folder. The folder
// carries `share/applications/sorvane.desktop` with a plain `Exec=sorvane`;
// installing registers a copy whose program and icon point into the
// installed folder, so the menu starts that copy wherever it lives.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::shell {

inline constexpr std::string_view kDesktopEntryName = "sorvane.desktop";

// The entry `template_text` with Exec, TryExec and Icon of its
// [Desktop Entry] group pointing into `bundle`. Nothing when the folder's
// path cannot be written into an entry (control characters).
std::optional<std::string> desktop_entry_for(const std::filesystem::path& bundle, std::string_view template_text);

// Writes the entry of `bundle` as `entries_folder`/sorvane.desktop (created
// when missing; replaced through a temporary sibling). Answers the failure's
// text, or nothing on success.
std::optional<std::string> register_desktop_entry(const std::filesystem::path& bundle,
                                                  const std::filesystem::path& entries_folder);

}  // namespace sorvane::shell
