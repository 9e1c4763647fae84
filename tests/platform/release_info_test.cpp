// The release file a packaged application folder carries: its version (the
// running version) and the update endpoint and key it trusts.
#include "platform/release_info.h"
#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace sorvane::platform {
namespace {

namespace fs = std::filesystem;

fs::path write_release(const fs::path& folder, const std::string& text) {
  const fs::path file = folder / "release.json";
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // path is returned. Opening truncates, so each call replaces the release file of the call
  // before.
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

// The path is found from the program's own: up from bin/sorvane to the application folder, then
// down into share/sorvane.
TEST(ReleaseInfo, LivesBesideTheProgramsFolder) {
  EXPECT_EQ(release_info_file("/home/op/Applications/Sorvane.app/bin/sorvane"),
            fs::path("/home/op/Applications/Sorvane.app/share/sorvane/release.json"));
}

TEST(ReleaseInfo, VersionTexts) {
  // One number is enough, groups are split by single dots, and a suffix after a hyphen may itself
  // contain dots and hyphens.
  for (const char* good : {"1.6.0", "1.6.1", "10", "2.0.0-beta.1", "1.10.0-rc-2"}) {
    EXPECT_TRUE(is_version_text(good)) << good;
  }
  for (const char* bad : {"", "v1.6.0", "1..6", "1.6.", ".1", "1.6.0-", "1.6.0 ", "1.6.0\n", "1.6.0-be ta",
                          "../../etc", "1.6.0+build"}) {
    EXPECT_FALSE(is_version_text(bad)) << bad;
  }
  // Digits alone are well formed, so it is the length of 65 that is refused.
  EXPECT_FALSE(is_version_text(std::string(65, '1')));
}

TEST(ReleaseInfo, ReadsTheFileAndRefusesWhatIsNotARelease) {
  testing::TempFolder folder;
  // The unknown key "later" is ignored, so a release file may carry keys this reader does not
  // know.
  auto full = read_release_info(write_release(
      folder.path(), R"({"version":"1.6.1","update_endpoint":"http://127.0.0.1:9/api/update","update_public_key":"UldT","later":1})"));
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->version, "1.6.1");
  EXPECT_EQ(full->update_endpoint, "http://127.0.0.1:9/api/update");
  EXPECT_EQ(full->update_public_key, "UldT");

  // A missing endpoint and a null key both read as an empty optional.
  auto bare = read_release_info(write_release(folder.path(), R"({"version":"1.6.0","update_public_key":null})"));
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_FALSE(bare->update_endpoint);
  EXPECT_FALSE(bare->update_public_key);

  struct Case {
    const char* text;
    const char* error_part;
  };
  // An empty error_part is found in any text, so the last two cases require a refusal but leave
  // its wording open.
  for (const Case& c : {Case{R"({"version":"1.6.1 beta"})", "is not a version"},
                        Case{R"({"version":"1.6.1","version":"9.9.9"})", "duplicate"},
                        Case{R"({"update_endpoint":"x"})", "version"}, Case{"[]", ""}, Case{"", ""}}) {
    auto read = read_release_info(write_release(folder.path(), c.text));
    ASSERT_FALSE(read) << c.text;
    EXPECT_NE(read.error().find(c.error_part), std::string::npos) << read.error();
  }
  EXPECT_FALSE(read_release_info(folder.path() / "missing.json"));
  // The JSON is well formed and "x" is merely an unknown key, so the refusal comes from the size:
  // 70 * 1024 is 71680 characters of padding.
  EXPECT_FALSE(read_release_info(write_release(folder.path(), R"({"version":"1.6.0","x":")" +
                                                                   std::string(70 * 1024, 'x') + "\"}")));
}

TEST(ReleaseInfo, AProgramOutsideAPackagedFolderRunsItsBuiltInVersion) {
  // The test program runs from the build folder, which has no release file.
  EXPECT_FALSE(this_release());
  // This literal has to change together with the built-in version.
  EXPECT_EQ(app_version(), "1.6.0");
}

}  // namespace
}  // namespace sorvane::platform
