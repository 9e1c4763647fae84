// The signature check of updates against keys and signatures made by the
// minisign program.
#include "host/minisign_verifier.h"
#include "minisign_fixture.h"
#include "../support/temp_folder.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>

namespace sorvane::host {
namespace {

using testing::MinisignKeyPair;

class MinisignVerifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::minisign_available()) GTEST_SKIP() << "minisign is not installed";
    keys_ = testing::make_key_pair(folder_.path(), "release");
    other_ = testing::make_key_pair(folder_.path(), "other");
    package_ = folder_.path() / "package.tar.gz";
    testing::write_all(package_, std::string(300000, 'p') + "end");
  }

  sorvane::testing::TempFolder folder_;
  MinisignKeyPair keys_;
  MinisignKeyPair other_;
  std::filesystem::path package_;
};

TEST_F(MinisignVerifierTest, AcceptsOnlyTheConfiguredKeysUntamperedSignatures) {
  struct Case {
    const char* name;
    bool legacy;
    // Changes the package, the signature text or the key before verifying.
    std::function<void(std::filesystem::path& file, std::string& signature, MinisignPublicKey& key)> tamper;
    const char* error;  // nullptr: verifies
  };
  const auto other_key = parse_configured_public_key(other_.configured_key());
  const std::vector<Case> cases = {
      {"prehashed", false, {}, nullptr},
      {"legacy", true, {}, nullptr},
      {"another key", false, [&](auto&, auto&, auto& key) { key = other_key; }, "made with another key"},
      {"same key id, other key bytes", false,
       [&](auto&, auto&, auto& key) { key.key = other_key.key; }, "does not match the file"},
      {"file changed after signing", false,
       [](auto& file, auto&, auto&) { testing::write_all(file, testing::read_all(file) + "x"); },
       "does not match the file"},
      {"legacy file changed after signing", true,
       [](auto& file, auto&, auto&) {
         std::string bytes = testing::read_all(file);
         bytes[10] ^= 1;
         testing::write_all(file, bytes);
       },
       "does not match the file"},
      {"trusted comment changed", false,
       [](auto&, auto& signature, auto&) {
         signature.replace(signature.find("version 1.7.0"), 13, "version 9.9.9");
       },
       "trusted comment does not verify"},
      {"not a signature file", false, [](auto&, auto& signature, auto&) { signature = "hello\n"; }, "malformed"},
      {"signature line not Base64", false,
       [](auto&, auto& signature, auto&) { signature.replace(signature.find('\n') + 1, 4, "!!!!"); }, "malformed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::write_all(package_, std::string(300000, 'p') + "end");
    std::string signature = testing::sign_file(keys_, package_, "version 1.7.0", c.legacy);
    MinisignPublicKey key = parse_configured_public_key(keys_.configured_key());
    std::filesystem::path file = package_;
    if (c.tamper) c.tamper(file, signature, key);
    if (c.error == nullptr) {
      EXPECT_EQ(verify_minisign(file, signature, key), "version 1.7.0");
    } else {
      try {
        verify_minisign(file, signature, key);
        ADD_FAILURE() << "verified";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      }
    }
  }
}

// The highest resident size this process has had, in KiB.
long peak_resident_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(MinisignVerifierTest, MemoryStaysBoundedWhateverTheFileSize) {
  const MinisignPublicKey key = parse_configured_public_key(keys_.configured_key());
  const auto sized = [&](const std::string& name, std::uintmax_t size) {
    const std::filesystem::path file = folder_.path() / name;
    testing::write_all(file, "");
    std::filesystem::resize_file(file, size);  // sparse: no disk, and the page cache is not ours
    return file;
  };

  // A legacy signature covers the raw file, held whole: up to the bound.
  const auto at_bound = sized("at-bound", kMaxLegacySignedBytes);
  EXPECT_EQ(verify_minisign(at_bound, testing::sign_file(keys_, at_bound, "at bound", true), key), "at bound");
  const auto above_bound = sized("above-bound", kMaxLegacySignedBytes + 1);
  const std::string above_signature = testing::sign_file(keys_, above_bound, "above bound", true);
  try {
    verify_minisign(above_bound, above_signature, key);
    ADD_FAILURE() << "verified";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("too large for a legacy signature"), std::string::npos) << e.what();
  }

  // A package far larger than any bound: prehashed it verifies in chunks,
  // legacy it is refused before it is read. The peak can only have been
  // higher before, so the difference never overstates what verifying took.
  const auto large = sized("large", 256ull << 20);
  const std::string legacy = testing::sign_file(keys_, large, "large", true);
  const std::string prehashed = testing::sign_file(keys_, large, "large");
  const long before = peak_resident_kib();
  EXPECT_EQ(verify_minisign(large, prehashed, key), "large");
  EXPECT_THROW(verify_minisign(large, legacy, key), std::runtime_error);
  EXPECT_LT(peak_resident_kib() - before, 32 * 1024) << "KiB more at the peak";
}

TEST_F(MinisignVerifierTest, ReadsTheConfiguredKeyAsTheBase64OfTheKeyFile) {
  const std::string configured = keys_.configured_key();
  // The Base64 of the whole file, whatever its length (minisign drops the
  // id's leading zeros from the comment, so the file is sometimes shorter).
  const std::string file_text = testing::read_all(keys_.public_key_file);
  std::string decoded(file_text.size() + 3, '\0');
  std::size_t decoded_size = 0;
  ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), configured.data(),
                              configured.size(), nullptr, &decoded_size, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  decoded.resize(decoded_size);
  EXPECT_EQ(decoded, file_text);
  const auto from_file = parse_configured_public_key(configured);
  const auto from_line = parse_public_key_line(keys_.key_line());
  EXPECT_EQ(from_file.key_id, from_line.key_id);
  EXPECT_EQ(from_file.key, from_line.key);
  // The id minisign prints in the file's comment, which drops leading zeros.
  std::string printed_id = key_id_text(from_file.key_id);
  printed_id.erase(0, std::min(printed_id.find_first_not_of('0'), printed_id.size() - 1));
  EXPECT_NE(testing::read_all(keys_.public_key_file).find("public key " + printed_id + "\n"), std::string::npos);

  for (const std::string bad : {std::string(), std::string("not base64!"), keys_.key_line()}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parse_configured_public_key(bad), std::invalid_argument);
  }
}

TEST_F(MinisignVerifierTest, AMissingFileIsAnErrorNotAPass) {
  const std::string signature = testing::sign_file(keys_, package_, "c");
  EXPECT_THROW(verify_minisign(folder_.path() / "gone", signature, parse_public_key_line(keys_.key_line())),
               std::runtime_error);
}

}  // namespace
}  // namespace sorvane::host
