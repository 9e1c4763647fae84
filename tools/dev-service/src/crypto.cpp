/*
 * Random values, digests and signatures from OpenSSL, returned as lowercase hex text. A password
 * is kept as a fresh random salt and a PBKDF2 digest; checking one repeats the digest with the
 * stored salt and compares the results in constant time. A failed OpenSSL call throws
 * std::runtime_error, so callers never get a partial result. Nothing is kept here between calls.
 */
#include "crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace sorvane::devservice {
namespace {

// Neither value is stored with a digest, so changing one makes existing digests stop matching.
constexpr int kPasswordIterations = 20000;
constexpr std::size_t kPasswordHashBytes = 32;

// Each byte gives two digits, high half first, with leading zeros kept: 0x0a becomes "0a".
std::string to_hex(const unsigned char* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(kDigits[data[i] >> 4]);
    out.push_back(kDigits[data[i] & 0x0f]);
  }
  return out;
}

// The salt is used as its hex text, not decoded to bytes; digesting and checking must both pass it
// that way.
std::string pbkdf2_hex(std::string_view password, std::string_view salt) {
  std::vector<unsigned char> out(kPasswordHashBytes);
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), kPasswordIterations, EVP_sha256(),
                        static_cast<int>(out.size()), out.data()) != 1) {
    throw std::runtime_error("Failed to digest password: PBKDF2 failed");
  }
  return to_hex(out.data(), out.size());
}

}  // namespace

// The text is twice as long as the count asked for: 16 bytes give 32 characters.
std::string random_hex(std::size_t bytes) {
  std::vector<unsigned char> buffer(bytes);
  if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1) {
    throw std::runtime_error("Failed to draw random bytes: RAND_bytes failed");
  }
  return to_hex(buffer.data(), buffer.size());
}

bool equal_secrets(std::string_view a, std::string_view b) {
  // Lengths are compared first because CRYPTO_memcmp reads a.size() bytes from both sides.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hmac_sha256_hex(std::string_view key, std::string_view message) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int out_size = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), out,
           &out_size) == nullptr) {
    throw std::runtime_error("Failed to sign storage address: HMAC failed");
  }
  // Only the bytes HMAC reported are converted: 32 for SHA-256, so 64 characters.
  return to_hex(out, out_size);
}

std::string md5_hex(std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int out_size = 0;
  if (EVP_Digest(data.data(), data.size(), out, &out_size, EVP_md5(), nullptr) != 1) {
    throw std::runtime_error("Failed to compute ETag: MD5 digest failed");
  }
  return to_hex(out, out_size);
}

PasswordDigest digest_password(std::string_view password) {
  PasswordDigest digest;
  digest.salt_hex = random_hex(16);
  digest.hash_hex = pbkdf2_hex(password, digest.salt_hex);
  return digest;
}

bool password_matches(const PasswordDigest& digest, std::string_view password) {
  return equal_secrets(pbkdf2_hex(password, digest.salt_hex), digest.hash_hex);
}

}  // namespace sorvane::devservice
