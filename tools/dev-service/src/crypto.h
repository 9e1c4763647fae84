#pragma once
// The few cryptographic operations of the service, on OpenSSL.
#include "dev_service/service_state.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvane::devservice {

// `bytes` random bytes from the system's generator, as lower-case hex.
std::string random_hex(std::size_t bytes);

// Compares two secrets in time that does not depend on where they differ.
bool equal_secrets(std::string_view a, std::string_view b);

std::string hmac_sha256_hex(std::string_view key, std::string_view message);
std::string md5_hex(std::string_view data);

// A salted PBKDF2-SHA256 digest: passwords are never kept in the clear.
PasswordDigest digest_password(std::string_view password);
bool password_matches(const PasswordDigest& digest, std::string_view password);

}  // namespace sorvane::devservice
