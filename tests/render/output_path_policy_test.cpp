/*
 * Lays out a small real folder tree with links in a temporary folder and runs paths through
 * prepare_output_path, which looks at the disk and creates missing folders. An answer without a
 * value means the path was accepted, and a value is the exact refusal text. The tests therefore
 * check two things: the text, and which folders exist afterwards. The last test asks
 * nearest_existing_parent directly, the step that finds where the existing part of a path ends.
 * The tree is built anew for each test, so folders made by one test are not seen by the next.
 */
#include "render/output_path_policy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/temp_folder.h"

namespace sorvane::render {
namespace {

namespace fs = std::filesystem;

// Three allowed roots (an application data folder, a home folder, a folder
// of mounted cards), one root that does not exist, and a folder outside them
// all, with links from inside to inside and to outside.
class OutputPathPolicy : public ::testing::Test {
 protected:
  // Folders come first because an ofstream does not create the folder it writes into, and a link
  // needs its own parent folder. "home2" shares its first letters with the root "home", so a
  // comparison of plain text prefixes would wrongly take it for a path inside that root.
  OutputPathPolicy() {
    for (const char* folder : {"app", "home/folder.mp4", "home2", "volumes/CARD", "outside"}) {
      fs::create_directories(base / folder);
    }
    for (const char* file : {"home/existing.mp4", "home/file.txt", "outside/victim.mp4"}) {
      std::ofstream(base / file) << "x";
    }
    fs::create_directory_symlink(base / "outside", base / "home/link_out");
    fs::create_directory_symlink(base / "app", base / "home/link_in");
    fs::create_symlink(base / "home/existing.mp4", base / "home/final_link.mp4");
    fs::create_symlink(base / "outside/victim.mp4", base / "home/link_to_outside.mp4");
    // The target outside/new.mp4 is not created, so this link dangles. fs::exists follows links
    // and answers false for it, so the link has to be recognised by its own status.
    fs::create_symlink(base / "outside/new.mp4", base / "home/dangling.mp4");
  }

  std::string at(const std::string& relative) const { return (base / relative).string(); }
  std::optional<std::string> prepare(const std::string& path) const { return prepare_output_path(path, roots); }

  testing::TempFolder temp;
  // Members are initialised in the order they are declared: base reads temp, and roots reads base,
  // so these three lines cannot change places.
  fs::path base = temp.path();
  std::vector<fs::path> roots = {base / "app", base / "home", base / "volumes", base / "not_there"};
};

TEST_F(OutputPathPolicy, AcceptedPaths) {
  const char* accepted[] = {
      "home/clip.final.mp4",
      "home/existing.mp4",            // an existing file is replaced by the render
      "app/renders/2026/new.mp4",     // missing folders are created
      "home/link_in/sub/x.mp4",       // a link that stays inside the roots
      "volumes/CARD/DCIM/out.mp4",    // on a mounted card
      "home/./a/../b.mp4",
      "home//double//slash.mp4",
  };
  for (const char* relative : accepted) {
    SCOPED_TRACE(relative);
    // An accepted path has no value and becomes "", so a failing case prints the refusal text it
    // got instead.
    EXPECT_EQ(prepare(at(relative)).value_or(""), "");
  }
  EXPECT_TRUE(fs::is_directory(base / "app/renders/2026"));
  // This folder was asked for as home/link_in/sub. The link leads to app, so the new folder
  // appears there.
  EXPECT_TRUE(fs::is_directory(base / "app/sub"));
  EXPECT_TRUE(fs::is_directory(base / "volumes/CARD/DCIM"));
}

TEST_F(OutputPathPolicy, RefusalTexts) {
  struct Case {
    std::string path;
    std::string refusal;
  };
  // The cases also fix the order of the checks. "/" is absolute and gets the extension text, not
  // the one about roots. "home/.mp4" is refused because std::filesystem takes a leading dot as
  // part of the name, so the file has no extension. In home/new/../../outside the existing part is
  // home, which is allowed; the whole folder leaves the roots once the dots are followed, which
  // gives the different text "resolves outside".
  const Case cases[] = {
      {"", "Output path is empty"},
      {" \t ", "Output path is empty"},
      {"clip.mp4", "Output path must be absolute"},
      {"renders/clip.mp4", "Output path must be absolute"},
      {at("home/a.MP4"), "Output path must end in .mp4"},
      {at("home/a.mov"), "Output path must end in .mp4"},
      {at("home/a"), "Output path must end in .mp4"},
      {at("home/.mp4"), "Output path must end in .mp4"},
      {at("home/a.mp4/"), "Output path must end in .mp4"},
      {at("home/a.mp4 "), "Output path must end in .mp4"},
      {"/", "Output path must end in .mp4"},
      {at("outside/x.mp4"), "Output path is outside allowed directories: " + at("outside/x.mp4")},
      {at("home2/x.mp4"), "Output path is outside allowed directories: " + at("home2/x.mp4")},
      {at("home/link_out/x.mp4"), "Output path is outside allowed directories: " + at("home/link_out/x.mp4")},
      {at("home/link_out/new/x.mp4"),
       "Output path is outside allowed directories: " + at("home/link_out/new/x.mp4")},
      {at("home/../outside/x.mp4"), "Output path is outside allowed directories: " + at("home/../outside/x.mp4")},
      {at("home/folder.mp4"), "Output path is not a file: " + at("home/folder.mp4")},
      {at("home/final_link.mp4"), "Output path must not be a symbolic link: " + at("home/final_link.mp4")},
      {at("home/link_to_outside.mp4"),
       "Output path must not be a symbolic link: " + at("home/link_to_outside.mp4")},
      {at("home/dangling.mp4"), "Output path must not be a symbolic link: " + at("home/dangling.mp4")},
      {at("home/file.txt/x.mp4"),
       "Failed to create output directory " + at("home/file.txt") + ": Not a directory"},
      {at("home/file.txt/sub/x.mp4"),
       "Failed to create output directory " + at("home/file.txt/sub") + ": Not a directory"},
      // The folder before the NUL exists, but the path does not name it.
      {at("home/folder.mp4") + std::string("\0/x.mp4", 7),
       "Failed to create output directory " + at("home/folder.mp4") + std::string("\0", 1) + ": Invalid argument"},
      {at("home/new/../../outside/x.mp4"),
       "Output directory resolves outside allowed directories: " + at("home/new/../../outside")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(prepare(c.path).value_or(""), c.refusal);
  }
  // Opening the dangling link for writing would have created its target, so the missing file shows
  // that the refusals touched nothing behind the link.
  EXPECT_FALSE(fs::exists(base / "outside/new.mp4"));
}

TEST_F(OutputPathPolicy, NoFolderIsCreatedOutsideTheRootsOnTheWay) {
  // The existing part lies inside a root, but the missing part climbs out of
  // it, directly or through a link, before naming folders to create.
  // Beside the test's own folder, named after it so no other run shares it.
  const std::string above = base.filename().string() + "-above";
  // In the last path, the first ".." undoes new3, the second leaves app and the third leaves base,
  // so the folder would appear beside base. Creating the folders step by step before checking the
  // whole path would leave made_by_dots, made_by_link or that folder behind.
  const std::string escapes[] = {
      "home/new1/../../outside/made_by_dots/x.mp4",
      "home/new2/../link_out/made_by_link/x.mp4",
      "app/new3/../../../" + above + "/x.mp4",
  };
  for (const std::string& relative : escapes) {
    SCOPED_TRACE(relative);
    const std::string path = at(relative);
    // The refusal shows the parent folder as it was written, with its dots, and not the place it
    // resolves to.
    EXPECT_EQ(prepare(path).value_or(""), "Output directory resolves outside allowed directories: " +
                                             fs::path(path).parent_path().string());
  }
  EXPECT_FALSE(fs::exists(base / "outside/made_by_dots"));
  EXPECT_FALSE(fs::exists(base / "outside/made_by_link"));
  EXPECT_FALSE(fs::exists(base.parent_path() / above));
}

TEST_F(OutputPathPolicy, RootsAreComparedInCanonicalForm) {
  // The only root is itself a link to home. A path through home and one through home_link must
  // both match it, which works only if root and path are resolved before they are compared.
  fs::create_directory_symlink(base / "home", base / "home_link");
  const std::vector<fs::path> through_link = {base / "home_link"};
  EXPECT_EQ(prepare_output_path(at("home/x.mp4"), through_link).value_or(""), "");
  EXPECT_EQ(prepare_output_path(at("home_link/y.mp4"), through_link).value_or(""), "");
  EXPECT_EQ(prepare_output_path(at("app/x.mp4"), through_link).value_or(""),
            "Output path is outside allowed directories: " + at("app/x.mp4"));
}

TEST_F(OutputPathPolicy, WithoutAUsableRootEveryPathIsRefused) {
  // An empty list and a list whose one root does not exist get the same answer, so a missing root
  // counts as no root.
  for (const std::vector<fs::path>& unusable : {std::vector<fs::path>{}, std::vector<fs::path>{base / "not_there"}}) {
    EXPECT_EQ(prepare_output_path(at("home/x.mp4"), unusable).value_or(""), "No valid output roots are available");
  }
  // The cheaper checks come first.
  EXPECT_EQ(prepare_output_path("x.mp4", {}).value_or(""), "Output path must be absolute");
}

TEST_F(OutputPathPolicy, NearestExistingParentIsReturnedAsWritten) {
  // Neither a nor b exists, so the search climbs from c.mp4 past both and stops at home. In the
  // next check the link itself is the answer, not the app folder it leads to.
  EXPECT_EQ(nearest_existing_parent(base / "home/a/b/c.mp4").value(), base / "home");
  EXPECT_EQ(nearest_existing_parent(base / "home/link_in/a/x.mp4").value(), base / "home/link_in");
  EXPECT_EQ(nearest_existing_parent(base / "home/existing.mp4").value(), base / "home");
  // The path itself is not considered, and a dangling link is no parent.
  EXPECT_EQ(nearest_existing_parent(base / "home").value(), base);
  EXPECT_EQ(nearest_existing_parent(base / "home/dangling.mp4/x.mp4").value(), base / "home");
  EXPECT_EQ(nearest_existing_parent("/").error(), "Output path has no existing parent: /");
  // A relative path is searched only through its own parts. It is not completed with the working
  // folder, so the search runs out.
  EXPECT_EQ(nearest_existing_parent("no_such_folder_here/x.mp4").error(),
            "Output path has no existing parent: no_such_folder_here/x.mp4");
}

}  // namespace
}  // namespace sorvane::render
