// What a render killed mid-way left in the data folder goes at the next
// start, and nothing else does.
#include "render/render_leftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/temp_folder.h"

namespace sorvane::render {
namespace {

namespace fs = std::filesystem;

fs::path write(const fs::path& path, const std::string& text = "bytes") {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
  return path;
}

TEST(RenderLeftovers, OnlyAbandonedTemporaryOutputsInTheEngineFoldersGo) {
  sorvane::testing::TempFolder folder;
  const fs::path data = folder.path() / "data";
  // The engine's temporary siblings, as a killed render, reel, still,
  // thumbnail or filmstrip left them.
  const std::vector<fs::path> abandoned = {
      write(data / "renders/.Liam_Carter_1718000000000_ab12cd.mp4.0a1b2c3d.partial"),
      write(data / "renders/r-17_fallback_stills/.still_03.jpg.FFFFFFFF.partial"),
      write(data / "thumbnails/.thumb_GX010001_1a2b3c4d.jpg.00000000.partial"),
      write(data / "filmstrips/GX010001_1a2b3c4d/.frame_0004.jpg.12345678.partial"),
  };
  // Everything else stays: finished files, names outside the pattern, the
  // pattern outside those folders, links, and a render still running.
  const std::vector<fs::path> kept = {
      write(data / "renders/Liam_Carter_1718000000000_ab12cd.mp4"),
      write(data / "renders/Liam.mp4.partial"),
      write(data / "renders/.Liam.mp4.partial"),
      write(data / "renders/.Liam.mp4.0a1b2c3.partial"),
      write(data / "renders/.Liam.mp4.0a1b2c3g.partial"),
      write(data / "renders/.Liam.mp4.0a1b2c3d.partial.mp4"),
      write(data / "music/.track.mp3.0a1b2c3d.partial"),
      write(data / ".settings.json.0a1b2c3d.partial"),
      write(folder.path() / "home/Videos/.export.mp4.0a1b2c3d.partial"),
      write(folder.path() / "home/precious.mp4"),
  };
  const fs::path link = data / "renders/.linked.mp4.0a1b2c3d.partial";
  fs::create_symlink(folder.path() / "home/precious.mp4", link);
  const fs::path running = write(data / "renders/.Noah_1718000000001_ef34ab.mp4.89abcdef.partial");
  const int held = ::open(running.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

  std::vector<fs::path> removed = remove_abandoned_render_outputs(data);
  ::close(held);
  std::sort(removed.begin(), removed.end());
  std::vector<fs::path> expected = abandoned;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(removed, expected);
  for (const fs::path& file : abandoned) EXPECT_FALSE(fs::exists(fs::symlink_status(file))) << file;
  for (const fs::path& file : kept) EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(running)) << "a render still running keeps its file";
  EXPECT_TRUE(remove_abandoned_render_outputs(folder.path() / "no-data").empty());
}

}  // namespace
}  // namespace sorvane::render
