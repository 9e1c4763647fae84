// render_sequence and the 9:16 reel through the real engine write playable MP4s.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "../engine/media_fixture.h"
#include "../support/scoped_env.h"
#include "../support/temp_folder.h"
#include "render/render_commands.h"
#include "render/vertical_renders.h"

namespace sorvane::render {
namespace {

namespace media = sorvane::engine::test;

TEST(RenderJobMedia, RenderSequenceWritesAPlayableMp4) {
  testing::TempFolder home;
  testing::ScopedEnv env;
  // The folder for renders is found through these variables, so they must be set before a render
  // starts. They keep the output inside the temporary folder.
  env.set("HOME", home.path().string());
  env.set("XDG_DATA_HOME", (home.path() / ".local/share").string());
  const std::string first = media::clip({.id = 1, .seconds = 3.0});
  const std::string second = media::clip({.id = 2, .seconds = 3.0});

  std::vector<std::thread> threads;
  // The task runs on a thread of its own while the test polls for progress, and the vector keeps
  // the thread so that it can be joined.
  LaunchDetached launch = [&](DetachedTask task) { threads.emplace_back(std::move(task.run)); };
  SequenceRenderOptions options;
  // The ranges 0 to 2 s and 1 to 3 s give 2 s each, hence the 4 s expected of the file.
  options.clips = {{first, 0.0, 2.0, std::nullopt}, {second, 1.0, 3.0, std::nullopt}};
  options.output_path = (home.path() / ".local/share/video.sorvane.desktop/renders/customer.mp4").string();
  RenderStart job = render_sequence(launch, options);
  ASSERT_TRUE(job) << job.error();

  RenderProgressInfo info = get_render_progress();
  // 12000 waits of 10 ms allow a real encode at least two minutes, and the loop ends as soon as
  // the job has an outcome.
  for (int i = 0; i < 12000 && info.status == state::RenderStatus::Processing; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    info = get_render_progress();
  }
  for (std::thread& t : threads) t.join();
  ASSERT_EQ(info.status, state::RenderStatus::Complete) << info.error.value_or("");
  EXPECT_EQ(info.progress, 100.0);

  const media::Probe probe = media::probe(options.output_path);
  ASSERT_TRUE(probe.video);
  EXPECT_EQ(probe.video->codec, "h264");
  EXPECT_NEAR(probe.duration, 4.0, 0.2);
  // The marks are read back from the written frames. The first must come from clip 1 and the last
  // from clip 2, which proves the order of the clips and not just the length.
  const std::vector<media::FrameMark> marks = media::read_marks(options.output_path);
  ASSERT_FALSE(marks.empty());
  EXPECT_EQ(marks.front().clip, 1);
  EXPECT_EQ(marks.back().clip, 2);
}

TEST(RenderJobMedia, VerticalSequenceWritesA9By16Mp4) {
  testing::TempFolder home;
  testing::ScopedEnv env;
  env.set("HOME", home.path().string());
  env.set("XDG_DATA_HOME", (home.path() / ".local/share").string());
  VerticalSequenceRenderOptions options;
  // Two ranges of half a second make the 1 s expected below.
  options.clips = {{media::clip({.id = 1, .seconds = 3.0}), 0.0, 0.5, std::nullopt, 0.3},
                   {media::clip({.id = 2, .seconds = 3.0}), 1.0, 1.5, std::nullopt, std::nullopt}};
  options.output_path = (home.path() / ".local/share/video.sorvane.desktop/renders/reel.mp4").string();
  options.music_path = (home.path() / "no-such-music.m4a").string();  // passed on; the reel has no music

  // Unlike render_sequence, this call takes no launcher and returns when the reel is written, so
  // there is nothing to poll or join.
  const VerticalAnswer answer = render_vertical_sequence(options);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer.value(), options.output_path);
  const media::Probe probe = media::probe(options.output_path);
  ASSERT_TRUE(probe.video);
  EXPECT_EQ(probe.video->width, 1080);
  EXPECT_EQ(probe.video->height, 1920);
  EXPECT_NEAR(probe.duration, 1.0, 0.1);
}

}  // namespace
}  // namespace sorvane::render
