#pragma once
// How jump analysis writes raw bytes into its log lines.
#include <cstdint>
#include <span>
#include <string>

namespace sorvane::analysis {

// Bytes in list form: "[0, 0, 0, 1]".
std::string format_byte_list(std::span<const std::uint8_t> bytes);

}  // namespace sorvane::analysis
