#pragma once
// Stand-ins until the platform folders and the text helpers land on main.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane::shell::pending {

std::filesystem::path log_file_path();
std::string path_text(const std::filesystem::path& path);
std::string cut_to_scalar_values(std::string_view text, std::size_t count);

}  // namespace sorvane::shell::pending

namespace sorvane::shell::pending {
// Logging to the log file and a console writer on standard error.
void start_headless();
}  // namespace sorvane::shell::pending
