/*
 * Turns an address into a fixed-length name of 16 hex digits with SipHash-1-3. Cached files are
 * named by the result, so a change to the hashing steps would leave existing copies unfound.
 */
#include "api/cache_key.h"

#include <fmt/format.h>

namespace sorvane::api {
namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
  // The initial words with the all-zero key.
  std::uint64_t v0 = 0x736f6d6570736575ULL;
  std::uint64_t v1 = 0x646f72616e646f6dULL;
  std::uint64_t v2 = 0x6c7967656e657261ULL;
  std::uint64_t v3 = 0x7465646279746573ULL;

  void round() {
    v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
    v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
    v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
    v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
  }
  void absorb(std::uint64_t word) {
    v3 ^= word;
    round();  // one compression round
    v0 ^= word;
  }
};

std::uint64_t little_endian_word(const unsigned char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) word |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return word;
}

}  // namespace

std::uint64_t siphash13(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  SipState state;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) state.absorb(little_endian_word(bytes + at, 8));
  // The last word holds the 0 to 7 leftover bytes with the length's low byte on top, and is
  // absorbed even when none are left over. For "abc" plus the byte 0xFF, four bytes in all, it is
  // 0x04000000FF636261.
  state.absorb(little_endian_word(bytes + at, size - at) | (static_cast<std::uint64_t>(size & 0xFF) << 56));
  state.v2 ^= 0xFF;
  for (int i = 0; i < 3; ++i) state.round();  // three finalization rounds
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

std::string cache_key(std::string_view address) {
  std::string bytes(address);
  // The extra byte is part of the hash input, so the key is not siphash13 of the bare address.
  bytes.push_back(static_cast<char>(0xFF));
  return fmt::format("{:016x}", siphash13(bytes));
}

}  // namespace sorvane::api
