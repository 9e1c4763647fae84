// Which links in an unpacked application folder lead outside it, resolved
// the way the kernel resolves them rather than by reading the text alone.
#include "host/link_confinement.h"
#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::host {
namespace {

namespace fs = std::filesystem;

TEST(LinkConfinement, FindsTheFirstLinkThatResolvesOutsideTheFolder) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // where, target
    // The links that lead out (any of them may be found first); none: all
    // stay inside.
    std::set<std::string> escaping;
  };
  const std::vector<Case> cases = {
      {"no links", {}, {}},
      {"a library's versioned name", {{"lib/libx.so", "libx.so.1"}}, {}},
      {"a sibling folder", {{"lib/tools", "../bin"}}, {}},
      {"the folder itself", {{"self", "."}}, {}},
      // Textually past the top, but sub leads two folders down first.
      {"up through a deeper link", {{"lib/sub", "deep/er"}, {"top", "lib/sub/../../.."}}, {}},
      {"an absolute target", {{"lib/etc", "/etc"}}, {"lib/etc"}},
      {"up past the folder", {{"lib/out", "../../outside"}}, {"lib/out"}},
      {"a dangling link outside", {{"gone", "../no-such-folder"}}, {"gone"}},
      // Textually inside (b/.. cancels), but b is the folder itself.
      {"up through a link to the folder", {{"b", "."}, {"a", "b/../x"}}, {"a"}},
      // second stays inside, but first goes two up from where second leads.
      {"a chain of links", {{"lib/second", "../bin"}, {"lib/first", "second/../.."}}, {"lib/first"}},
      {"a loop", {{"l1", "l2"}, {"l2", "l1"}}, {"l1", "l2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sorvane::testing::TempFolder folder;
    const fs::path app = folder.path() / "Sorvane.app";
    fs::create_directories(app / "bin");
    fs::create_directories(app / "lib" / "deep" / "er");
    for (const auto& [where, target] : c.links) fs::create_symlink(target, app / where);
    const auto escaping = first_escaping_link(app);
    if (c.escaping.empty()) {
      EXPECT_FALSE(escaping) << escaping->string();
    } else {
      ASSERT_TRUE(escaping);
      EXPECT_TRUE(c.escaping.count(escaping->string())) << escaping->string();
    }
  }
}

}  // namespace
}  // namespace sorvane::host
