// Service music tracks reach the renderer as local files: fetched once over
// https into the cache, refused when they cannot be had, and heard in the
// rendered video.
#include "api/cache_key.h"
#include "api/render_music.h"
#include "customer_service_fixture.h"
#include "render/render_commands.h"
#include "../engine/media_fixture.h"
#include "../support/scoped_env.h"
#include "../support/temp_folder.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace sorvane::api::testing {
namespace {

namespace fs = std::filesystem;
namespace media = sorvane::engine::test;

// Keeps the home folder, the data folder and the music cache in one temporary folder, so each test
// starts with an empty cache and every download can be counted.
class RenderMusic : public ServiceClientTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, because its service is asked for the certificate path below.
    ServiceClientTest::SetUp();
    env.set("HOME", home.path().string());
    env.set("XDG_DATA_HOME", (home.path() / ".local/share").string());
    settings.cache_folder = home.path() / "music_cache";
    // The downloader checks the service's https certificate against this file; the service's
    // authority is its own and not one the system knows.
    settings.ca_file = service.ca_cert_path().string();
  }

  // Gives the https address. The plain base_url is used only where a refusal is expected.
  std::string track_url(const std::string& name = "blue_sky_drop.m4a") const {
    return service.https_base_url() + "/media/music/" + name;
  }

  sorvane::testing::TempFolder home;
  sorvane::testing::ScopedEnv env;
  MusicFetchSettings settings;
};

TEST_F(RenderMusic, ServiceTrackIsFetchedOnceIntoTheCache) {
  const std::string address = track_url();
  auto first = local_music_file(address, settings);
  ASSERT_TRUE(first) << first.error();
  // The name comes from a key of the whole address plus the track's extension, so asking for the
  // same address again leads to the same file.
  EXPECT_EQ(fs::path(*first), *settings.cache_folder / ("track_" + cache_key(address) + ".m4a"));
  // Large enough to be a real track and not a short error text saved under its name.
  EXPECT_GT(fs::file_size(*first), 1000u);

  auto again = local_music_file(address, settings);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *first);
  // Two calls but one request: the second answer came from the cache.
  EXPECT_EQ(received("/media/music/").size(), 1u);
  // Nothing half-written is left beside the cached file.
  EXPECT_EQ(std::distance(fs::directory_iterator(*settings.cache_folder), fs::directory_iterator{}), 1);
}

// What comes back is kept only when it is sound: a text served as a track
// is refused and nothing of it stays in the cache.
TEST_F(RenderMusic, ABodyWithoutSoundIsNotKept) {
  // The content type claims audio while the body is plain text, so the refusal has to rest on the
  // bytes received.
  script("GET", "/media/music/fake.m4a", Json::array({{{"body", "internal secret"}, {"content_type", "audio/mp4"}}}));
  auto answer = local_music_file(track_url("fake.m4a"), settings);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().rfind("Refused the music track downloaded from " + track_url("fake.m4a") + ": ", 0), 0u)
      << answer.error();
  // Either outcome will do: the cache folder was never made, or it was made and left empty.
  EXPECT_TRUE(!fs::exists(*settings.cache_folder) || fs::is_empty(*settings.cache_folder));
}

TEST_F(RenderMusic, MusicThatCannotBeHadIsRefusedWithAClearText) {
  script("GET", "/media/music/gone.m4a", Json::array({{{"status", 404}, {"body", "missing"}}}));
  struct Case {
    std::string path;
    std::string expected;
  };
  // The first row is a full path with nothing there, the second a bare name that is neither a file
  // nor an address. Only the last row gets as far as a download, hence its different text.
  const Case cases[] = {
      {(home.path() / "no-such.m4a").string(), "Music track not found: "},
      {"blue_sky_drop.m4a", "Music track not found: blue_sky_drop.m4a"},
      // Plain http is not fetched, not even from this computer.
      {service.base_url() + "/media/music/blue_sky_drop.m4a", "Music track not found: "},
      {track_url("gone.m4a"), "Failed to download music track " + track_url("gone.m4a") + ": "},
  };
  for (const Case& c : cases) {
    auto answer = local_music_file(c.path, settings);
    ASSERT_FALSE(answer) << c.path;
    EXPECT_EQ(answer.error().rfind(c.expected, 0), 0u) << answer.error();
  }
  // A redirect to plain http is not followed either.
  script("GET", "/media/music/moved.m4a",
         Json::array({{{"status", 302},
                       {"headers", {{"Location", service.base_url() + "/media/music/blue_sky_drop.m4a"}}}}}));
  // The first address is https and acceptable, so the refusal can only come from where the
  // redirect leads.
  auto moved = local_music_file(track_url("moved.m4a"), settings);
  ASSERT_FALSE(moved);
  EXPECT_NE(moved.error().find("https://"), std::string::npos) << moved.error();
  // Covers all the attempts of this test at once: none of them may leave a file in the cache.
  EXPECT_FALSE(fs::exists(*settings.cache_folder) && !fs::is_empty(*settings.cache_folder));
}

TEST_F(RenderMusic, OptionsPointAtLocalFilesOrTheRenderIsRefused) {
  // Two seconds of a plain tone, made by ffmpeg. It is already a local file, so its path has to
  // come through unchanged.
  const std::string local = media::generated("render_music_local.m4a",
      "ffmpeg -nostdin -loglevel error -f lavfi -i sine=f=330:d=2 -c:a aac -f mp4 \"$OUT\"");
  render::SequenceRenderOptions options;
  options.music_path = track_url();
  options.music_paths = std::vector<std::string>{track_url(), local, track_url()};
  // No value means success, with the options rewritten in place; a value is the text of the
  // refusal.
  ASSERT_EQ(localize_render_music(options, settings), std::nullopt);
  const std::string cached = (*settings.cache_folder / ("track_" + cache_key(track_url()) + ".m4a")).string();
  EXPECT_EQ(options.music_path, cached);
  EXPECT_EQ(options.music_paths, (std::vector<std::string>{cached, local, cached}));
  // The same address stands in three places, once as the single track and twice in the list, and
  // is downloaded once.
  EXPECT_EQ(received("/media/music/").size(), 1u);

  render::SequenceRenderOptions blank;
  // White space alone means no music: the field is cleared and the render goes ahead.
  blank.music_path = "  ";
  EXPECT_EQ(localize_render_music(blank, settings), std::nullopt);
  EXPECT_EQ(blank.music_path, std::nullopt);

  render::SequenceRenderOptions bad_song;
  bad_song.music_path = local;
  // The single track and the first list entry are good, so this is refused only if the later
  // entries are checked too.
  bad_song.music_paths = std::vector<std::string>{local, "/nowhere/song.m4a"};
  auto refused = localize_render_music(bad_song, settings);
  ASSERT_TRUE(refused);
  EXPECT_EQ(*refused, "Music track not found: /nowhere/song.m4a (neither a file on this computer nor an https address)");

  render::VerticalSequenceRenderOptions reel;
  reel.music_path = track_url();
  ASSERT_EQ(localize_render_music(reel, settings), std::nullopt);
  // The vertical options are a separate type but get the same treatment, and the track is in the
  // cache from the start of this test.
  EXPECT_EQ(reel.music_path, cached);
}

TEST_F(RenderMusic, RenderWithAServiceTrackHasMusic) {
  // Silent clips: every sound in the output comes from the track.
  const std::string first = media::clip({.id = 1, .seconds = 3.0, .audio_hz = 0});
  const std::string second = media::clip({.id = 2, .seconds = 3.0, .audio_hz = 0});
  render::SequenceRenderOptions options;
  // Two seconds from each of two clips make about four seconds of video, so the fade at 3.5 falls
  // near the end.
  options.clips = {{first, 0.0, 2.0, std::nullopt}, {second, 0.0, 2.0, std::nullopt}};
  options.output_path = (home.path() / ".local/share/video.sorvane.desktop/renders/with_music.mp4").string();
  options.quality = render::RenderQuality::Final;
  options.music_path = track_url();
  options.music_start_offset = 0.0;
  options.music_fade_out_at = 3.5;
  // Has to run before the render starts, so that the renderer is handed the cached file and not
  // the address.
  ASSERT_EQ(localize_render_music(options, settings), std::nullopt);

  std::vector<std::thread> threads;
  // Keeps the thread instead of detaching it, so the test can wait for the render to end before
  // its locals and the temporary folder go away.
  render::LaunchDetached launch = [&](render::DetachedTask task) { threads.emplace_back(std::move(task.run)); };
  render::RenderStart job = render::render_sequence(launch, options);
  ASSERT_TRUE(job) << job.error();
  render::RenderProgressInfo info = render::get_render_progress();
  // At most 12000 waits of 10 ms, about two minutes, before the status is judged as it stands.
  for (int i = 0; i < 12000 && info.status == state::RenderStatus::Processing; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    info = render::get_render_progress();
  }
  // Joined before the next assertion, which returns from the test when it fails: destroying a
  // thread that is still joinable ends the whole process.
  for (std::thread& t : threads) t.join();
  ASSERT_EQ(info.status, state::RenderStatus::Complete) << info.error.value_or("");

  const std::vector<int16_t> sound = media::read_sound(options.output_path);
  // Ends the test on a missing or short sound track, so the loudness is not measured on too few
  // samples.
  ASSERT_GT(sound.size(), 48000u * 3);
  // The clips' silence encodes to an RMS near 0; the bed, mixed under
  // where voices would be, is a few hundred.
  EXPECT_GT(media::rms(sound, 24000, 48000 * 3), 150.0);
}

}  // namespace
}  // namespace sorvane::api::testing
