#pragma once
// The name under which a downloaded address is cached: a 64-bit SipHash-1-3
// (all-zero key) of the address's bytes followed by one 0xFF byte, as 16
// lower-case hexadecimal digits. Names made by earlier runs stay valid, so
// the function must never change.
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvane::api {

std::uint64_t siphash13(std::string_view bytes);

// "abc" -> "ef09e0f4895a251d"
std::string cache_key(std::string_view address);

}  // namespace sorvane::api
