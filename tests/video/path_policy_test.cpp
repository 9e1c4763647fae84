/*
 * Checks validate_path, which answers either a resolved path or a refusal text, and
 * safe_media_dirs, which lists the allowed roots from a data folder and environment variables.
 * Both work on real files in a temporary tree. The base fixture builds the tree and a hand-made
 * root list. The derived one points the environment into the same tree, so that the listed roots
 * can be passed straight to validate_path. Answers are compared as exact text, so the expected
 * paths start from a canonical base.
 */
#include "video/path_policy.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "../support/scoped_env.h"
#include "../support/temp_folder.h"
#include "card_tree.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;
using testing::make_folder;
using testing::write_file;

// Allowed roots data/, volumes/ and home/ (spelled through a link, so roots
// are compared in canonical form), beside folders that lie in none of them.
class PathPolicy : public ::testing::Test {
 protected:
  // The home2 folder shares its first letters with home, and outside lies in no root. The third
  // root is the link while the expected answers name the real home folder, so the cases pass only
  // if roots are resolved before they are compared.
  PathPolicy() {
    make_folder(base() / "data" / "renders");
    make_folder(base() / "volumes" / "CARD" / "DCIM");
    write_file(base() / "home" / "clip.mp4");
    write_file(base() / "home2" / "file.mp4");
    write_file(base() / "outside" / "secret.txt");
    fs::create_directory_symlink(base() / "home", base() / "home-link");
    roots = {base() / "data", base() / "volumes", base() / "home-link"};
  }

  // Canonical, because the temporary folder may itself be reached through a link and the answers
  // compared with it are resolved paths.
  fs::path base() const { return fs::canonical(folder.path()); }
  // Joining does not normalize: "..", double slashes and trailing slashes in `relative` reach
  // validate_path as written.
  std::string at(const std::string& relative) const { return (base() / relative).string(); }

  sorvane::testing::TempFolder folder;
  std::vector<fs::path> roots;
};

struct PolicyCase {
  const char* what;
  std::string path;
  std::string accepted;  // "" when refused
  // The whole error text, compared only when `accepted` is empty.
  std::string refusal;
};

TEST_F(PathPolicy, AcceptsOnlyWhatResolvesInsideARoot) {
  fs::create_symlink(base() / "home" / "clip.mp4", base() / "volumes" / "CARD" / "to-home.mp4");
  // The slash case below relies on /etc/hosts being a file: with a slash appended it fails as "Not
  // a directory" before any root is compared.
  fs::create_symlink("/etc/hosts", base() / "home" / "hosts-link");
  // The target outside/new.txt is never created. Both dangling links must be refused with the same
  // text, so the answer does not depend on which side of the roots the target lies.
  fs::create_symlink(base() / "outside" / "new.txt", base() / "home" / "dangling-out");
  fs::create_symlink(base() / "home" / "missing.txt", base() / "home" / "dangling-in");
  const std::string outside = "Path is outside allowed directories";
  // An existing path is resolved whole; a new file is accepted through its existing parent, so
  // data/renders/../renders//new.mp4 becomes data/renders/new.mp4, while data/no/such/new.mp4
  // fails for want of a parent. The NUL is appended as a counted string because a literal would
  // end at it.
  const PolicyCase cases[] = {
      {"existing file", at("home/clip.mp4"), at("home/clip.mp4"), ""},
      {"root itself", at("home"), at("home"), ""},
      {"link on a card into home", at("volumes/CARD/to-home.mp4"), at("home/clip.mp4"), ""},
      {"link out of a root", at("home/hosts-link"), "", outside},
      {"new file, parent spelled loosely", at("data/renders/../renders//new.mp4"),
       at("data/renders/new.mp4"), ""},
      {"new file with a trailing slash", at("data/renders/new/"), at("data/renders/new"), ""},
      {"climbing out with ..", at("home/../outside/secret.txt"), "", outside},
      {"new file climbing out", at("home/../outside/new.txt"), "", outside},
      {"text prefix is not containment", at("home2/file.mp4"), "", outside},
      {"the file-system root", "/", "", outside},
      {"missing parent", at("data/no/such/new.mp4"), "", "Parent directory does not exist"},
      {"file followed by ..", at("home/clip.mp4/.."), "", "Invalid path: no filename"},
      {"empty path", "", "", "Invalid path: no parent directory"},
      {"relative missing name", "sorvane-no-such-file.mp4", "", "Parent directory does not exist"},
      {"dangling link pointing out", at("home/dangling-out"), "",
       "Invalid path: No such file or directory"},
      {"dangling link pointing in", at("home/dangling-in"), "",
       "Invalid path: No such file or directory"},
      {"dangling link with a trailing slash", at("home/dangling-out") + "/", "",
       "Invalid path: No such file or directory"},
      {"link to a file outside, trailing slash", at("home/hosts-link") + "/", "",
       "Invalid path: Not a directory"},
      {"file with a trailing slash", at("home/clip.mp4") + "/", at("home/clip.mp4"), ""},
      {"NUL inside", at("home/clip.mp4") + std::string(1, '\0') + "x", "",
       "Invalid path: path contains a NUL byte"},
  };
  for (const PolicyCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto result = validate_path(c.path, roots);
    if (c.accepted.empty()) {
      // The message after the macro is evaluated only when the assertion fails, that is, when
      // there is a value to print. The assertion also leaves the test then, so error() below is
      // read only from a refusal.
      ASSERT_FALSE(result.has_value()) << result->string();
      EXPECT_EQ(result.error(), c.refusal);
    } else {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(result->string(), c.accepted);
    }
  }
}

TEST_F(PathPolicy, RelativeNamesResolveAgainstTheWorkingFolder) {
  const fs::path previous = fs::current_path();
  // The working folder belongs to the whole process, so both calls are made and the old folder is
  // restored before any assertion can leave the test.
  fs::current_path(base() / "home");
  const auto existing = validate_path("clip.mp4", roots);
  const auto fresh = validate_path("./fresh.mp4", roots);
  fs::current_path(previous);
  ASSERT_TRUE(existing.has_value()) << existing.error();
  EXPECT_EQ(*existing, base() / "home" / "clip.mp4");
  ASSERT_TRUE(fresh.has_value()) << fresh.error();
  EXPECT_EQ(*fresh, base() / "home" / "fresh.mp4");
}

// A root that does not exist raises no error of its own and admits nothing here: the refusal is
// the ordinary one, as it is for an empty list of roots.
TEST_F(PathPolicy, MissingRootsAreComparedAsBuilt) {
  const std::vector<fs::path> only_missing = {base() / "not-there"};
  EXPECT_EQ(validate_path(at("home/clip.mp4"), only_missing).error(),
            "Path is outside allowed directories");
  EXPECT_EQ(validate_path(at("home/clip.mp4"), {}).error(), "Path is outside allowed directories");
}

class SafeMediaDirs : public PathPolicy {
 protected:
  // The base constructor has already built the tree, so these variables can point into it. HOME is
  // left to each test.
  SafeMediaDirs() {
    env.set("SORVANE_VOLUMES_ROOT", at("volumes"));
    env.set("XDG_RUNTIME_DIR", at("runtime"));
    make_folder(base() / "runtime");
  }
  sorvane::testing::ScopedEnv env;
};

// The vectors are compared element by element, so the order counts as well: data, volumes, home,
// then the sorvane folder inside XDG_RUNTIME_DIR.
TEST_F(SafeMediaDirs, ListsDataVolumesHomeAndTemporaryFolderInOrder) {
  env.set("HOME", at("home"));
  const std::vector<fs::path> expected = {base() / "data", base() / "volumes", base() / "home",
                                          base() / "runtime" / "sorvane"};
  EXPECT_EQ(safe_media_dirs(base() / "data"), expected);
}

TEST_F(SafeMediaDirs, LeavesOutAnUnsetOrUnreadableHomeAndAnUnresolvedDataFolder) {
  // A missing data folder or home leaves no empty entry behind; the remaining roots keep their
  // order.
  const std::vector<fs::path> without_home = {base() / "volumes", base() / "runtime" / "sorvane"};
  env.set("HOME", std::nullopt);
  EXPECT_EQ(safe_media_dirs(std::nullopt), without_home);
  env.set("HOME", "");
  EXPECT_EQ(safe_media_dirs(std::nullopt), without_home);
  // The byte 0xff never occurs in UTF-8, so this value is not valid text, and no folder of that
  // name was made either.
  env.set("HOME", at("home") + "\xff");
  EXPECT_EQ(safe_media_dirs(std::nullopt), without_home);

  // Without HOME a file in the home folder is refused; with HOME it is
  // accepted even when the data folder is not known.
  env.set("HOME", std::nullopt);
  EXPECT_FALSE(validate_path(at("home/clip.mp4"), safe_media_dirs(std::nullopt)).has_value());
  env.set("HOME", at("home"));
  EXPECT_TRUE(validate_path(at("home/clip.mp4"), safe_media_dirs(std::nullopt)).has_value());
}

// A root of "/" would admit every path on the system: it is never a root,
// however it is spelled or reached.
TEST_F(SafeMediaDirs, ARootAdmittingTheWholeSystemIsNoRoot) {
  // The link's own path looks like any folder below the base; only resolving it shows that it
  // leads to "/".
  fs::create_directory_symlink("/", base() / "top-link");
  const std::string outside = "Path is outside allowed directories";
  struct Case {
    const char* what;
    std::string home;
  };
  const Case cases[] = {{"home of /", "/"}, {"home of //", "//"}, {"home of /.", "/."},
                        {"home linked to /", at("top-link")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    env.set("HOME", c.home);
    const std::vector<fs::path> roots = safe_media_dirs(std::nullopt);
    // Only the home is dropped. The other roots must survive, or a bad HOME would make the cards
    // unreachable too.
    EXPECT_EQ(roots, (std::vector<fs::path>{base() / "volumes", base() / "runtime" / "sorvane"}));
    EXPECT_EQ(validate_path(at("outside/secret.txt"), roots).error(), outside);
    EXPECT_EQ(validate_path("/etc/hosts", roots).error(), outside);
    // Roots built by hand are held to the same rule.
    EXPECT_EQ(validate_path(at("outside/secret.txt"), {fs::path(c.home)}).error(), outside);
  }
  // The files of the other roots are still reachable.
  env.set("HOME", "/");
  EXPECT_TRUE(validate_path(at("volumes/CARD/DCIM"), safe_media_dirs(std::nullopt)).has_value());
}

TEST_F(SafeMediaDirs, RemovableMediaRootsStandInForVolumes) {
  env.set("SORVANE_VOLUMES_ROOT", std::nullopt);
  env.set("USER", "operator");
  env.set("HOME", std::nullopt);
  // With no volumes root set, the list names two folders built from USER. The test creates neither
  // of them, so they are listed without having been prepared.
  const std::vector<fs::path> expected = {"/media/operator", "/run/media/operator",
                                          base() / "runtime" / "sorvane"};
  EXPECT_EQ(safe_media_dirs(std::nullopt), expected);
}

}  // namespace
}  // namespace sorvane::video
