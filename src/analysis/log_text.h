#pragma once
// How jump analysis writes values into its log lines.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sorvane::analysis {

// A real in the shortest form that reads back to the same value ("5", "417.94").
std::string format_log_real(double value);

// Bytes in list form: "[0, 0, 0, 1]".
std::string format_byte_list(std::span<const std::uint8_t> bytes);

// `bytes` as text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// True when `bytes` is valid UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace sorvane::analysis
