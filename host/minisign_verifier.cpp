/*
 * Checks a file against a minisign signature and a public key, using libsodium for Base64, hashing
 * and Ed25519. Key text and signature text are split into lines, decoded and cut into fixed-size
 * fields before any of them is used. Verification then compares key ids, checks the signature over
 * the file or its hash, and finally checks a second signature over the first one plus the trusted
 * comment. Each failure is an exception, so a returned comment means that both signatures matched.
 */
#include "minisign_verifier.h"

#include "common/path_text.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

namespace sorvane::host {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// A decoded key is 42 bytes: two for the algorithm, eight for the key id and 32 for the key. A
// signature line has the same start and a 64-byte signature, 74 in all.
constexpr std::size_t kKeyLineBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureLineBytes = 2 + 8 + 64;
constexpr std::size_t kReadChunk = 1 << 20;

// sodium_init() returns 1 when it has already run, so every public entry point that needs
// libsodium can call this again.
void ensure_sodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

// Strict standard Base64 (canonical padding, nothing ignored).
std::vector<std::uint8_t> decode_base64(std::string_view text, std::string_view what) {
  // Nothing decodes to nothing; libsodium must not be handed null buffers.
  if (text.empty()) return {};
  // Base64 turns four characters into at most three bytes, so the length of the text is always
  // room enough.
  std::vector<std::uint8_t> bytes(text.size());
  std::size_t length = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first character it cannot decode and still
  // reports success. Comparing that pointer with the end of the text is what rejects trailing
  // characters.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    throw std::invalid_argument(fmt::format("{} is not valid Base64", what));
  }
  bytes.resize(length);
  return bytes;
}

// Splits at newlines and drops one carriage return before each, so "a\r\nb\n" gives "a" and "b"
// with no empty last line. The views point into the given text, which must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The fields of a signature file after decoding; trusted_comment is held without its prefix, as
// the global signature covers it in that form.
struct ParsedSignature {
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};
};

ParsedSignature parse_signature(std::string_view text) {
  const auto lines = lines_of(text);
  // The four lines are an untrusted comment, the signature, the trusted comment and the global
  // signature. Further lines are ignored, and the text of the untrusted comment is not covered by
  // any signature.
  if (lines.size() < 4 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix ||
      lines[2].substr(0, kTrustedPrefix.size()) != kTrustedPrefix) {
    throw std::runtime_error("The signature is malformed: it is not a minisign signature file");
  }
  ParsedSignature parsed;
  std::vector<std::uint8_t> line;
  try {
    line = decode_base64(lines[1], "The signature line");
  } catch (const std::invalid_argument& e) {
    // Rethrown as a runtime_error so that a bad signature file fails with the same type as a
    // failed check; invalid_argument is left for bad keys.
    throw std::runtime_error(fmt::format("The signature is malformed: {}", e.what()));
  }
  // The size is tested first, which makes the indexing here and the fixed copies below stay within
  // the line.
  if (line.size() != kSignatureLineBytes || line[0] != 'E' || (line[1] != 'd' && line[1] != 'D')) {
    throw std::runtime_error("The signature is malformed: unknown signature algorithm");
  }
  // "ED" marks a signature over the file's hash, "Ed" one over the file itself.
  parsed.prehashed = line[1] == 'D';
  std::memcpy(parsed.key_id.data(), line.data() + 2, 8);
  std::memcpy(parsed.signature.data(), line.data() + 10, 64);
  parsed.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
  std::vector<std::uint8_t> global;
  try {
    global = decode_base64(lines[3], "The global signature");
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(fmt::format("The signature is malformed: {}", e.what()));
  }
  // An empty fourth line decodes to no bytes without an error and is caught here.
  if (global.size() != 64) throw std::runtime_error("The signature is malformed: wrong global signature size");
  std::memcpy(parsed.global_signature.data(), global.data(), 64);
  return parsed;
}

std::ifstream open_for_reading(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + common::path_to_text(file));
  return in;
}

// The BLAKE2b-512 hash of the file, read in chunks: what a prehashed
// signature covers, whatever the file's size.
std::vector<std::uint8_t> file_hash(const std::filesystem::path& file) {
  std::ifstream in = open_for_reading(file);
  std::vector<char> chunk(kReadChunk);
  crypto_generichash_state state;
  // No key is used, and the output length of 64 bytes must be the same here and in the final call.
  crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // The last read is usually short, so gcount() decides how much is hashed: a file of 2.5 MiB is
    // added as 1, 1 and 0.5 MiB. An empty file adds zero bytes and still gets a hash.
    crypto_generichash_update(&state, reinterpret_cast<const std::uint8_t*>(chunk.data()),
                              static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end also sets the fail bit, so bad() is the test that tells a read error from a
  // normal end.
  if (in.bad()) throw std::runtime_error("Cannot read " + common::path_to_text(file));
  std::vector<std::uint8_t> hash(crypto_generichash_BYTES_MAX);
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

std::runtime_error legacy_too_large(const std::filesystem::path& file, std::uintmax_t size) {
  return std::runtime_error(fmt::format(
      "{} ({} bytes) is too large for a legacy signature, which is accepted only up to {} bytes; "
      "sign it prehashed",
      common::path_to_text(file), size, kMaxLegacySignedBytes));
}

// The whole file, which is what a legacy signature covers. Ed25519 needs the
// message in one piece, so the size is checked before anything is read.
std::vector<std::uint8_t> whole_small_file(const std::filesystem::path& file) {
  std::ifstream in = open_for_reading(file);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) throw std::runtime_error(fmt::format("Cannot read {}: {}", common::path_to_text(file), error.message()));
  if (size > kMaxLegacySignedBytes) throw legacy_too_large(file, size);
  // One byte more than expected tells a file that grew meanwhile.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) throw std::runtime_error("Cannot read " + common::path_to_text(file));
  const auto got = static_cast<std::size_t>(in.gcount());
  // For a file measured at 100 bytes the buffer holds 101, and filling it proves growth. A file
  // that shrank is cut to what was read and left to the signature check.
  if (got > size) {
    throw std::runtime_error(fmt::format("Cannot read {}: it changed while being read", common::path_to_text(file)));
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

// Prints the bytes last to first, as minisign shows a key id: bytes 01 02 03 04 05 06 07 08 become
// 0807060504030201.
std::string key_id_text(const std::array<std::uint8_t, 8>& key_id) {
  std::string text;
  for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) text += fmt::format("{:02X}", *it);
  return text;
}

MinisignPublicKey parse_public_key_line(std::string_view line) {
  ensure_sodium();
  const auto bytes = decode_base64(line, "The public key");
  if (bytes.size() != kKeyLineBytes || bytes[0] != 'E' || bytes[1] != 'd') {
    throw std::invalid_argument("The public key is not a minisign Ed25519 key");
  }
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), bytes.data() + 2, 8);
  std::memcpy(key.key.data(), bytes.data() + 10, 32);
  return key;
}

// The configured value is Base64 twice over: the outer layer holds a whole key file, and the
// second line of that file is the Base64 key itself.
MinisignPublicKey parse_configured_public_key(std::string_view base64_of_key_file) {
  ensure_sodium();
  const auto file = decode_base64(base64_of_key_file, "The configured update key");
  const std::string text(file.begin(), file.end());
  const auto lines = lines_of(text);
  if (lines.size() < 2 || lines[0].substr(0, kUntrustedPrefix.size()) != kUntrustedPrefix) {
    throw std::invalid_argument("The configured update key is not a minisign public-key file");
  }
  return parse_public_key_line(lines[1]);
}

std::string verify_minisign(const std::filesystem::path& file, std::string_view signature_text,
                            const MinisignPublicKey& key) {
  ensure_sodium();
  const ParsedSignature signature = parse_signature(signature_text);
  // Compared before the file is opened, so a wrong key is reported as such and costs no reading.
  if (signature.key_id != key.key_id) {
    throw std::runtime_error(fmt::format("The signature was made with another key ({}, expected {})",
                                         key_id_text(signature.key_id), key_id_text(key.key_id)));
  }
  // For a prehashed signature the signed message is the 64-byte hash, so the file's size does not
  // affect memory use.
  const auto message = signature.prehashed ? file_hash(file) : whole_small_file(file);
  if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                  key.key.data()) != 0) {
    throw std::runtime_error("The signature does not match the file");
  }
  // The global signature covers the 64 signature bytes followed directly by the comment, so a
  // 20-byte comment makes an 84-byte message. This ties the comment to this one signature: it
  // cannot be changed or moved to another.
  std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
  global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                  key.key.data()) != 0) {
    throw std::runtime_error("The signature's trusted comment does not verify");
  }
  return signature.trusted_comment;
}

}  // namespace sorvane::host
