#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding). Encoding always pads;
// decoding accepts only canonical text: no white space, no other character,
// exact padding and zero trailing bits.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/expected.h"

namespace sorvane::video {

std::string base64_encode(std::span<const std::uint8_t> bytes);
// The length of base64_encode's text for `byte_count` bytes.
constexpr std::size_t base64_encoded_size(std::size_t byte_count) { return (byte_count + 2) / 3 * 4; }

// The bytes, or the fault: "Invalid symbol {byte}, offset {offset}.",
// "Invalid input length: {n}", "Invalid last symbol {byte}, offset {offset}."
// or "Invalid padding".
common::Expected<std::vector<std::uint8_t>, std::string> base64_decode(std::string_view text);

}  // namespace sorvane::video
