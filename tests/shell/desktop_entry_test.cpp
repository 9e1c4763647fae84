// The menu entry an installation registers: the folder's own entry with
// its program and icon pointing into the installed copy, quoted so that any
// folder name starts the right program.
#include "shell/app_install.h"
#include "shell/desktop_entry.h"

#include <gtest/gtest.h>

#include "installation_fixture.h"

namespace sorvane::shell {
namespace {

namespace fs = std::filesystem;
using testing::InstallationWorld;
using testing::read_text;
using testing::write_file;

constexpr std::string_view kTemplate =
    "[Desktop Entry]\nType=Application\nName=Sorvane\nExec=sorvane\nTryExec=sorvane\nIcon=sorvane\n"
    "Categories=AudioVideo;\n\n[Desktop Action Other]\nName=Other\nExec=other\n";

std::string line_of(const std::string& entry, std::string_view key) {
  const auto at = entry.find("\n" + std::string(key) + "=");
  if (at == std::string::npos) return {};
  return entry.substr(at + 1, entry.find('\n', at + 1) - at - 1);
}

TEST(DesktopEntry, PointsIntoTheInstalledFolderQuotedWhereNeeded) {
  struct Case {
    const char* bundle;
    const char* exec;
  };
  for (const Case& c : {
           Case{"/home/op/Applications/Sorvane.app", "Exec=/home/op/Applications/Sorvane.app/bin/sorvane"},
           Case{"/home/op/My Apps/Sorvane.app", R"(Exec="/home/op/My Apps/Sorvane.app/bin/sorvane")"},
           // Inside quotes a backslash, a dollar and a quote are escaped; the
           // entry's value escaping then doubles each backslash.
           Case{R"(/home/o"p/$x\y/Sorvane.app)", R"(Exec="/home/o\\"p/\\$x\\\\y/Sorvane.app/bin/sorvane")"},
           Case{"/home/op/100%/Sorvane.app", "Exec=/home/op/100%%/Sorvane.app/bin/sorvane"},
       }) {
    const auto entry = desktop_entry_for(c.bundle, kTemplate);
    ASSERT_TRUE(entry) << c.bundle;
    EXPECT_EQ(line_of(*entry, "Exec"), c.exec) << c.bundle;
  }
  const auto entry = desktop_entry_for("/opt/Sorvane.app", kTemplate);
  ASSERT_TRUE(entry);
  EXPECT_EQ(line_of(*entry, "Icon"), "Icon=/opt/Sorvane.app/share/icons/hicolor/256x256/apps/sorvane.png");
  EXPECT_EQ(line_of(*entry, "TryExec"), "TryExec=/opt/Sorvane.app/bin/sorvane");
  EXPECT_EQ(entry->find("TryExec=sorvane"), std::string::npos);
  // Another group keeps its own lines.
  EXPECT_NE(entry->find("[Desktop Action Other]\nName=Other\nExec=other\n"), std::string::npos);

  EXPECT_FALSE(desktop_entry_for("/home/op/a\nb/Sorvane.app", kTemplate));
  EXPECT_FALSE(desktop_entry_for("/opt/Sorvane.app", "Exec=sorvane\n"));
}

TEST(DesktopEntry, InstallingRegistersTheEntryAndAFailureKeepsTheInstallation) {
  InstallationWorld world;
  const fs::path bundle = world.make_bundle(world.media() / "Sorvane.app", "v2");
  write_file(bundle / "share" / "applications" / "sorvane.desktop", std::string(kTemplate));
  InstallationLayout layout = world.layout_for(bundle);
  const fs::path entries = world.root() / "home" / ".local" / "share" / "applications";
  layout.desktop_entries_folder = entries;

  const Answer answer = install_app_bundle(layout);
  ASSERT_TRUE(answer.resolved) << answer.value;
  const std::string entry = read_text(entries / "sorvane.desktop");
  EXPECT_EQ(line_of(entry, "Exec"), "Exec=" + (world.home_applications() / "Sorvane.app" / "bin" / "sorvane").string());
  EXPECT_EQ(std::distance(fs::directory_iterator(entries), fs::directory_iterator()), 1) << "no temporary left";

  // The entries folder cannot be made (a file stands in its way): the
  // installation still answers its path.
  const fs::path blocked = world.root() / "blocked";
  write_file(blocked, "file");
  layout.desktop_entries_folder = blocked / "applications";
  const Answer again = install_app_bundle(layout);
  ASSERT_TRUE(again.resolved) << again.value;
  EXPECT_EQ(again.value, (world.home_applications() / "Sorvane.app").string());
}

}  // namespace
}  // namespace sorvane::shell
