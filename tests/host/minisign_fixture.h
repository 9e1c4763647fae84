#pragma once
// Keys and signatures made by the minisign program at test time, so the
// verifier is checked against the reference tool rather than against
// itself.
#include <filesystem>
#include <string>

namespace sorvane::host::testing {

bool minisign_available();

struct MinisignKeyPair {
  std::filesystem::path public_key_file;
  std::filesystem::path secret_key_file;
  // The Base64 text of the whole public-key file, as the build setting holds it.
  std::string configured_key() const;
  // The key line of the public-key file.
  std::string key_line() const;
};

// A new key pair without a password in `folder` under `name`.
MinisignKeyPair make_key_pair(const std::filesystem::path& folder, const std::string& name);

// Signs `file` (prehashed unless `legacy`) with `trusted_comment`; returns
// the signature file's text (also written to <file>.minisig).
std::string sign_file(const MinisignKeyPair& keys, const std::filesystem::path& file,
                      const std::string& trusted_comment, bool legacy = false);

std::string read_all(const std::filesystem::path& file);
void write_all(const std::filesystem::path& file, const std::string& bytes);

}  // namespace sorvane::host::testing
