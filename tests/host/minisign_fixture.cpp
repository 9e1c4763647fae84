/*
 * Drives the minisign program as a child process to make keys and signatures, then reads its
 * output files back as text. A key pair has to be made first, since signing uses its secret key
 * file; a failed run throws, so no caller goes on with missing files.
 */
#include "minisign_fixture.h"

#include "../support/child_process.h"

#include <sodium.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace sorvane::host::testing {
namespace {

constexpr const char* kMinisign = "/usr/bin/minisign";

void run_minisign(const std::vector<std::string>& args) {
  std::vector<std::string> argv{kMinisign};
  argv.insert(argv.end(), args.begin(), args.end());
  // HOME names a folder that does not exist, so no key from a user's own home folder can play a
  // part.
  const auto result = sorvane::testing::run_child(argv, {"PATH=/usr/bin:/bin", "HOME=/nonexistent"});
  if (result.exit_code != 0) throw std::runtime_error("minisign failed: " + result.err + result.out);
}

}  // namespace

bool minisign_available() { return std::filesystem::exists(kMinisign); }

std::string read_all(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_all(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string MinisignKeyPair::configured_key() const {
  const std::string file = read_all(public_key_file);
  std::string encoded(sodium_base64_ENCODED_LEN(file.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(encoded.data(), encoded.size(), reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  // The encoded length counts a closing zero byte: 3 bytes need 5 characters, and cutting at the
  // zero leaves the 4 of the Base64 text.
  encoded.resize(encoded.find('\0'));
  return encoded;
}

std::string MinisignKeyPair::key_line() const {
  std::istringstream lines(read_all(public_key_file));
  std::string line;
  std::getline(lines, line);
  // The second read overwrites the comment line that comes first in the file.
  std::getline(lines, line);
  return line;
}

MinisignKeyPair make_key_pair(const std::filesystem::path& folder, const std::string& name) {
  MinisignKeyPair keys{folder / (name + ".pub"), folder / (name + ".key")};
  run_minisign({"-G", "-W", "-f", "-p", keys.public_key_file.string(), "-s", keys.secret_key_file.string()});
  return keys;
}

std::string sign_file(const MinisignKeyPair& keys, const std::filesystem::path& file,
                      const std::string& trusted_comment, bool legacy) {
  std::vector<std::string> args{"-S", "-s", keys.secret_key_file.string(), "-m", file.string(), "-t", trusted_comment};
  // Goes in just after -S, giving -S -l -s and so on.
  if (legacy) args.insert(args.begin() + 1, "-l");
  run_minisign(args);
  return read_all(file.string() + ".minisig");
}

}  // namespace sorvane::host::testing
