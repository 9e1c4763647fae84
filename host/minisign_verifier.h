#pragma once
// Checks minisign signatures (Ed25519 over the file, or over its BLAKE2b-512
// hash when prehashed, plus a global signature over the trusted comment)
// with libsodium. An update is installed only after this says yes.
// Memory stays bounded whatever the file's size: a prehashed file is hashed
// in chunks, and a legacy signature (over the raw file, which Ed25519 needs
// whole) is accepted only for small files.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvane::host {

// The largest file a legacy (not prehashed) signature is checked for.
inline constexpr std::uint64_t kMaxLegacySignedBytes = 16ull << 20;

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// The configured key: the Base64 text of a whole minisign public-key file
// (its comment line and its key line). Throws std::invalid_argument naming
// what is wrong.
MinisignPublicKey parse_configured_public_key(std::string_view base64_of_key_file);

// The key line of a public-key file alone (Base64 of "Ed", id and key).
MinisignPublicKey parse_public_key_line(std::string_view line);

// Verifies `file` against the text of its signature file. Returns the
// trusted comment; throws std::runtime_error saying why the signature does
// not hold (malformed, another key, the file's or the comment's signature
// does not verify, a legacy signature over a file above
// kMaxLegacySignedBytes) or why the file could not be read.
std::string verify_minisign(const std::filesystem::path& file, std::string_view signature_text,
                            const MinisignPublicKey& key);

// The key id as minisign prints it (16 upper-case hex digits, reversed
// byte order).
std::string key_id_text(const std::array<std::uint8_t, 8>& key_id);

}  // namespace sorvane::host
