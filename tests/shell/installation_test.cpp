/*
 * Checks how the location of the running executable is classified and what installing its bundle
 * leaves on disk, all inside a temporary folder tree. The layout fixes the clock and the process
 * number, so the names of backup and temporary folders are known in advance. The installation
 * tests follow one order of steps: the bundle is copied to a temporary folder beside the target,
 * an earlier installation is set aside as a backup, and the new copy takes its place. Failures at
 * different steps show what remains untouched.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "common/json_writer.h"
#include "installation_fixture.h"
#include "shell/app_install.h"
#include "shell/installation_info.h"

namespace sorvane::shell {
namespace {

namespace fs = std::filesystem;
using testing::InstallationWorld;
using testing::read_text;

TEST(InstallationInfo, TellsWhereTheBundleRunsFrom) {
  InstallationWorld world;
  const fs::path read_only = world.root() / "iso";
  struct Case {
    const char* name;
    fs::path executable;
    std::optional<fs::path> bundle;
    bool from_removable;
    bool installed;
  };
  // None of these paths is created, so the answers rest on the paths alone. Folders are compared
  // by whole components: "media2" begins with the text "media" but does not lie under it. The
  // innermost folder ending in ".app" is the bundle, and the ending is case-sensitive. Without a
  // bundle both flags are false, even for the ".APP" row that lies on the medium.
  const std::vector<Case> cases = {
      {"removable medium", world.media() / "DZ/Sorvane.app/bin/sorvane", world.media() / "DZ/Sorvane.app", true,
       false},
      {"home Applications", world.home_applications() / "Sorvane.app/bin/sorvane",
       world.home_applications() / "Sorvane.app", false, true},
      {"system Applications", world.system_applications() / "Sorvane.app/bin/sorvane",
       world.system_applications() / "Sorvane.app", false, true},
      {"read-only mount", read_only / "Sorvane.app/bin/sorvane", read_only / "Sorvane.app", true, false},
      {"folder merely beginning like the medium", world.root() / "media2/Sorvane.app/bin/sorvane",
       world.root() / "media2/Sorvane.app", false, false},
      {"nearest .app folder", world.media() / "Outer.app/Sorvane.app/sorvane", world.media() / "Outer.app/Sorvane.app",
       true, false},
      {"no bundle", world.root() / "build/bin/sorvane", std::nullopt, false, false},
      {"capital APP is no bundle", world.media() / "Sorvane.APP/bin/sorvane", std::nullopt, false, false},
      {"executable unknown", fs::path(), std::nullopt, false, false},
  };
  for (const auto& c : cases) {
    auto layout = world.layout_for("/unused");
    layout.executable = c.executable;
    // Replaces the fixture's "not read-only" answer, so that the "iso" folder counts as removable
    // although it is not among the removable roots.
    layout.on_read_only_mount = [&](const fs::path& path) { return path_lies_under(path, read_only); };
    const InstallationInfo info = installation_info(layout);
    EXPECT_EQ(info.current_exe_path, c.executable.string()) << c.name;
    EXPECT_EQ(info.app_bundle_path, c.bundle ? std::optional(c.bundle->string()) : std::nullopt) << c.name;
    EXPECT_EQ(info.is_running_from_dmg, c.from_removable) << c.name;
    EXPECT_EQ(info.is_installed_in_applications, c.installed) << c.name;
  }
}

TEST(InstallationInfo, JsonKeepsFieldOrderAndWritesNull) {
  // The text is compared literally, so a changed field order fails, and so does leaving out the
  // missing bundle path instead of writing null.
  const std::string json = common::to_json_text(InstallationInfo{"/x/sorvane", std::nullopt, false, false});
  EXPECT_EQ(json, R"({"current_exe_path":"/x/sorvane","app_bundle_path":null,)"
                         R"("is_running_from_dmg":false,"is_installed_in_applications":false})");
}

// lstat describes a link itself rather than what it points to. The mask removes the file type and
// keeps the permission bits, so 0100755 becomes 0755. After a failed lstat the zeroed structure
// gives 0.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class Install : public ::testing::Test {
 protected:
  fs::path target() const { return world.home_applications() / "Sorvane.app"; }
  // The suffix is the fixture's fixed time written as digits: 14 March 2026, 09:26:53 gives
  // 20260314092653.
  fs::path backup() const { return world.home_applications() / "Sorvane.app.backup.20260314092653"; }
  fs::path temporary() const { return world.home_applications() / "Sorvane.app.installing.4242"; }

  // Must stay declared before the bundle, whose initializer uses it; members are initialized in
  // the order of declaration.
  InstallationWorld world;
  fs::path bundle = world.make_bundle(world.media() / "Sorvane.app", "v2");
};

TEST_F(Install, CopiesTheBundleWithLinksModesAndTimes) {
  // Two days in the past, so a copy that merely received the current time cannot pass for one that
  // kept it.
  const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(bundle / "lib" / "libengine.so.1", stamp);

  const Answer answer = install_app_bundle(world.layout_for(bundle));
  ASSERT_TRUE(answer.resolved) << answer.value;
  EXPECT_EQ(answer.value, target().string());

  EXPECT_EQ(read_text(target() / "bin" / "sorvane"), "#!/bin/sh\necho v2\n");
  EXPECT_EQ(mode_of(target() / "bin" / "sorvane"), 0755u);
  EXPECT_EQ(mode_of(target() / "share" / "private.dat"), 0600u);
  EXPECT_EQ(fs::last_write_time(target() / "lib" / "libengine.so.1"), stamp);
  // Reading the link's own text shows that it stayed relative and so points inside the new copy.
  // The next link has no existing target, so it could not have been copied by following it.
  EXPECT_EQ(fs::read_symlink(target() / "lib" / "libengine.so"), "libengine.so.1");
  EXPECT_EQ(fs::read_symlink(target() / "share" / "fonts"), "/nonexistent/fonts");
  EXPECT_FALSE(fs::exists(temporary()));
  EXPECT_FALSE(fs::exists(backup()));
}

TEST_F(Install, KeepsAnEarlierInstallationAsDatedBackup) {
  // The earlier installation is marked v1 and the bundle on the medium v2, so the program text
  // tells which copy ended up in which folder.
  world.make_bundle(target(), "v1");
  const Answer answer = install_app_bundle(world.layout_for(bundle));
  ASSERT_TRUE(answer.resolved) << answer.value;
  EXPECT_EQ(read_text(target() / "bin" / "sorvane"), "#!/bin/sh\necho v2\n");
  EXPECT_EQ(read_text(backup() / "bin" / "sorvane"), "#!/bin/sh\necho v1\n");
}

TEST_F(Install, SecondInstallationInTheSameSecondCannotBackUp) {
  world.make_bundle(target(), "v1");
  ASSERT_TRUE(install_app_bundle(world.layout_for(bundle)).resolved);
  // The first installation already used the backup name for this second, and the fixed clock
  // yields the same name again. The installation stops instead of replacing the earlier backup,
  // and the installed copy stays in place.
  const Answer second = install_app_bundle(world.layout_for(bundle));
  EXPECT_FALSE(second.resolved);
  EXPECT_TRUE(second.value.get<std::string>().starts_with("Could not back up the existing Sorvane app: "))
      << second.value;
  EXPECT_EQ(read_text(target() / "bin" / "sorvane"), "#!/bin/sh\necho v2\n");
}

TEST_F(Install, FailedCopyLeavesTheInstalledCopyIntact) {
  world.make_bundle(target(), "v1");
  // A named pipe is neither a file, a folder nor a link, so the copy fails at it partway through
  // the bundle.
  ASSERT_EQ(mkfifo((bundle / "share" / "pipe").c_str(), 0600), 0);
  const Answer answer = install_app_bundle(world.layout_for(bundle));
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, "Could not copy Sorvane to Applications: copy " + (bundle / "share" / "pipe").string() +
                              ": not a regular file");
  EXPECT_EQ(read_text(target() / "bin" / "sorvane"), "#!/bin/sh\necho v1\n");
  // No backup exists because copying comes first: the earlier installation is set aside only after
  // the new copy is complete.
  EXPECT_FALSE(fs::exists(backup()));
  EXPECT_TRUE(fs::exists(temporary()));  // cleared by the next installation of this process
}

TEST_F(Install, ClearsALeftoverTemporaryFolderFirst) {
  // This is the very folder the installation will copy into, as its name carries the same process
  // number. If it were not cleared, stale.txt would end up in the installed app.
  testing::write_file(temporary() / "stale.txt", "old");
  ASSERT_TRUE(install_app_bundle(world.layout_for(bundle)).resolved);
  EXPECT_FALSE(fs::exists(target() / "stale.txt"));
  EXPECT_TRUE(fs::exists(target() / "bin" / "sorvane"));
}

TEST_F(Install, InstalledCopyAnswersAtOnceAndHomeCopyStillInstallsToTheSystemFolder) {
  // Here the running bundle is itself the installation target, so there is nothing to copy, and a
  // backup would move the running app away.
  const fs::path installed = world.make_bundle(target(), "v1");
  const Answer same = install_app_bundle(world.layout_for(installed));
  EXPECT_TRUE(same.resolved);
  EXPECT_EQ(same.value, target().string());
  EXPECT_FALSE(fs::exists(temporary()));
  EXPECT_FALSE(fs::exists(backup()));

  auto layout = world.layout_for(installed);
  // With another target the same bundle is copied after all. Running from some Applications folder
  // is not enough to skip the work; it has to be the target itself.
  layout.install_folder = world.system_applications();
  const Answer system = install_app_bundle(layout);
  ASSERT_TRUE(system.resolved) << system.value;
  EXPECT_EQ(system.value, (world.system_applications() / "Sorvane.app").string());
  EXPECT_EQ(read_text(world.system_applications() / "Sorvane.app" / "bin" / "sorvane"), "#!/bin/sh\necho v1\n");
}

// Three preconditions, each with its own message: a known executable, an enclosing ".app" folder,
// and a folder to install into. For the last one only the beginning of the message is fixed here.
TEST_F(Install, RefusesWithoutExecutableBundleOrApplicationsFolder) {
  auto unknown = world.layout_for(bundle);
  unknown.executable.clear();
  unknown.executable_error = "No such file or directory";
  EXPECT_EQ(install_app_bundle(unknown).value, "Could not locate the running app: No such file or directory");

  auto loose = world.layout_for(bundle);
  loose.executable = world.root() / "build" / "bin" / "sorvane";
  EXPECT_EQ(install_app_bundle(loose).value, "Could not locate the Sorvane app bundle.");

  auto nowhere = world.layout_for(bundle);
  nowhere.install_folder.reset();
  const Answer answer = install_app_bundle(nowhere);
  EXPECT_FALSE(answer.resolved);
  EXPECT_TRUE(answer.value.get<std::string>().starts_with("Could not copy Sorvane to Applications: "));
}

TEST_F(Install, ApplicationsFolderUnderAFileFailsTheCopy) {
  // The fixture has created only the medium so far, so the name "home" is still free for a file.
  // Creating the temporary folder below it then fails, and the message names that folder because
  // it is the first thing the copy has to make.
  testing::write_file(world.root() / "home", "not a folder");
  const Answer answer = install_app_bundle(world.layout_for(bundle));
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, "Could not copy Sorvane to Applications: create folder " + temporary().string() +
                              ": Not a directory");
}

}  // namespace
}  // namespace sorvane::shell
