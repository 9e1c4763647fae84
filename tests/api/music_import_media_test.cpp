// Music import with the real engine: a file with a sound track enters the
// library; a text file, a clip without sound and files outside the roots
// are refused with their path and the reason, and nothing is copied.
#include "api/music_library.h"
#include "shell/headless_app_handle.h"
#include "../engine/media_fixture.h"
#include "../support/scoped_env.h"
#include "../support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace sorvane::api::testing {
namespace {

namespace fs = std::filesystem;
namespace media = sorvane::engine::test;

TEST(MusicImportMedia, OnlyFilesWithSoundInsideTheRootsEnterTheLibrary) {
  sorvane::testing::TempFolder home;
  sorvane::testing::ScopedEnv env;
  env.set("HOME", home.path().string());
  env.set("XDG_DATA_HOME", (home.path() / ".local/share").string());
  const fs::path music = home.path() / ".local/share/video.sorvane.desktop/music";
  fs::create_directories(home.path() / "Music");
  const fs::path song = home.path() / "Music/drop.m4a";
  fs::copy_file(media::clip({.seconds = 2.0, .video = false}), song);
  const fs::path silent = home.path() / "Music/silent.mp4";
  fs::copy_file(media::clip({.seconds = 2.0, .audio_hz = 0}), silent);
  const fs::path notes = home.path() / "notes.mp3";
  std::ofstream(notes) << "export SECRET=swordfish\n";

  struct Case {
    std::string path;
    std::string reason;  // empty: imported
  };
  const Case cases[] = {
      {"/etc/shadow", "Path is outside allowed directories"},
      {"/proc/self/environ", "Path is outside allowed directories"},
      {notes.string(), "it is not a media file the app can read"},
      {silent.string(), "it holds no sound"},
      {song.string(), ""},
  };
  shell::HeadlessAppHandle app;
  for (const Case& c : cases) {
    auto imported = import_music_file(app, c.path);
    if (c.reason.empty()) {
      ASSERT_TRUE(imported) << c.path << ": " << imported.error();
      EXPECT_EQ(imported->path, (music / "drop.m4a").string());
      EXPECT_NEAR(imported->duration, 2.0, 0.1);
    } else {
      ASSERT_FALSE(imported) << c.path;
      EXPECT_EQ(imported.error(), "Refusing to import " + c.path + ": " + c.reason);
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(music), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace sorvane::api::testing
