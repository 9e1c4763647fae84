/*
 * Runs the local music library and the service's track list through their public calls, with a
 * scripted engine in place of real decoding. The local tests import files from a temporary home
 * folder into a temporary data folder, then read that folder back or scan it. The service tests
 * script the reply for the track list and check what is parsed, granted to the page, logged or
 * reported as an error. The environment variables decide where the library lives, so they have to
 * be set before the first import or scan.
 */
#include "api/music_library.h"
#include "common/json_writer.h"
#include "customer_service_fixture.h"
#include "engine/fake/fake_engine_control.h"
#include "../support/scoped_env.h"
#include "shell/headless_app_handle.h"
#include "../support/temp_folder.h"
#include "../video/recording_app_handle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace sorvane::api::testing {
namespace {

namespace fs = std::filesystem;
namespace fake = engine::fake;

// The folder must exist already, as a failed open is not reported. The stream closes on return, so
// an import that follows sees all the bytes.
void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a mismatch
// with the expected bytes.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What the engine answers for a file it decodes sound from.
const std::string kSoundWindows = R"([{"timestamp":0.0,"rms_energy":0.1}])";

// A per-application data folder of the test's own and a folder of sources in
// the home folder; the engine hears sound in every file unless told otherwise.
class LocalMusic : public ::testing::Test {
 protected:
  // The fake engine is driven through free functions and its state is not part of the fixture. The
  // reset has to come before the script call, or it would wipe the answer just given.
  void SetUp() override {
    fake::reset();
    fake::script(fake::Entry::analyze_audio_energy, fake::Answer::with_text(kSoundWindows));
    env.set("XDG_DATA_HOME", data.path().string());
    // This makes the source folder part of the allowed roots, which is why the tests can import
    // from it without picking anything.
    env.set("HOME", outside.path().string());
    fs::create_directories(sources);
  }

  // Spells out the expected place independently of the library, so a change of folder name there
  // fails these tests.
  fs::path music_folder() const { return data.path() / "video.sorvane.desktop" / "music"; }
  // Writing the same name again replaces the earlier source, which lets a test offer new content
  // under an old name.
  fs::path source(const std::string& name, const std::string& bytes) {
    write_file(sources / name, bytes);
    return sources / name;
  }

  // The order of the members matters: sources is built from outside and must come after it.
  // Destruction runs backwards, so env goes before the folders that its variables name.
  sorvane::testing::TempFolder data;
  sorvane::testing::TempFolder outside;
  sorvane::testing::ScopedEnv env;
  shell::HeadlessAppHandle app;
  fs::path sources = outside.path() / "Songs";
};

TEST_F(LocalMusic, ImportCopiesTheFileUnderItsNameAndMeasuresIt) {
  // 187.25 has an exact binary form, so the duration can be compared for equality further down.
  fake::script(fake::Entry::get_video_duration, fake::Answer::with_real(187.25));
  const fs::path song = source("Big Drop.MP3", "ID3 drop");
  auto imported = import_music_file(app, song.string());
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(imported->path, (music_folder() / "Big Drop.MP3").string());
  EXPECT_EQ(imported->filename, "Big Drop.MP3");
  EXPECT_EQ(imported->duration, 187.25);
  EXPECT_EQ(read_file(imported->path), "ID3 drop");
  // The engine is asked about the copy in the library, not about the source, and just once.
  EXPECT_EQ(fake::only_call(fake::Entry::get_video_duration).text(0), imported->path);
  // Nothing but the track is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(music_folder()), fs::directory_iterator()), 1);

  // A scan lists it under exactly the same path text.
  auto scanned = scan_local_music(app);
  ASSERT_TRUE(scanned) << scanned.error();
  ASSERT_EQ(scanned->size(), 1u);
  EXPECT_EQ((*scanned)[0].path, imported->path);
  EXPECT_EQ((*scanned)[0].filename, "Big Drop.MP3");
}

TEST_F(LocalMusic, NamesThatAreNotUtf8AreShownWithReplacements) {
  // The byte E9 is é in Latin-1 but an unfinished sequence in UTF-8. It becomes U+FFFD, the three
  // bytes EF BF BD, in the name that is shown.
  auto imported = import_music_file(app, source("Caf\xE9.mp3", "latin-1 name").string());
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(imported->filename, "Caf\xEF\xBF\xBD.mp3");
  // JSON text has to be valid UTF-8, so the raw byte must not get through in any field, the path
  // included.
  EXPECT_EQ(common::to_json_text(*imported).find("\xE9"), std::string::npos);
  auto scanned = scan_local_music(app);
  ASSERT_TRUE(scanned && scanned->size() == 1);
  EXPECT_EQ((*scanned)[0].path, imported->path);
}

TEST_F(LocalMusic, EngineWithoutADurationGivesZero) {
  // Neither value is a usable length. A NaN passed through would fail the comparison too, since it
  // equals nothing, not even zero.
  for (const double engine_says : {-1.0, std::nan("")}) {
    fake::script(fake::Entry::get_video_duration, fake::Answer::with_real(engine_says));
    // The engine's value is part of the bytes so that the two rounds differ in content. With equal
    // bytes the second import would answer the track already there.
    auto imported = import_music_file(app, source("a.wav", "RIFF" + std::to_string(engine_says)).string());
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(imported->duration, 0.0) << engine_says;
  }
}

TEST_F(LocalMusic, SameFileTwiceAnswersOneTrackAndANamesakeIsKeptBeside) {
  const fs::path song = source("track.mp3", "first song");
  // Both imports see the same name and the same bytes, so the second one has to find the first
  // copy instead of making a numbered one.
  auto first = import_music_file(app, song.string());
  auto again = import_music_file(app, song.string());
  ASSERT_TRUE(first && again);
  EXPECT_EQ(again->path, first->path);

  // Another file of the same name never replaces the track already there.
  const fs::path other_folder = outside.path() / "Other";
  // A second folder is needed because both sources must carry the name track.mp3 while holding
  // different bytes.
  fs::create_directories(other_folder);
  write_file(other_folder / "track.mp3", "second song");
  auto namesake = import_music_file(app, (other_folder / "track.mp3").string());
  ASSERT_TRUE(namesake) << namesake.error();
  // Numbering starts at 2, as the track without a number counts as the first.
  EXPECT_EQ(namesake->filename, "track (2).mp3");
  EXPECT_EQ(read_file(first->path), "first song");
  EXPECT_EQ(read_file(namesake->path), "second song");
  // ... and importing it again finds its numbered copy.
  auto namesake_again = import_music_file(app, (other_folder / "track.mp3").string());
  ASSERT_TRUE(namesake_again);
  // A comparison with track.mp3 alone would find different bytes and go on to make a third file;
  // the numbered copies have to be compared as well.
  EXPECT_EQ(namesake_again->path, namesake->path);
  // Four imports of two different songs leave two files.
  EXPECT_EQ(std::distance(fs::directory_iterator(music_folder()), fs::directory_iterator()), 2);
}

TEST_F(LocalMusic, RefusedSources) {
  auto in_library = import_music_file(app, source("song.m4a", "m4a bytes").string());
  ASSERT_TRUE(in_library);
  // The folder and the pipe both carry a music extension, so the extension cannot be what gets
  // them refused.
  fs::create_directories(outside.path() / "folder.mp3");
  ASSERT_EQ(::mkfifo((outside.path() / "pipe.mp3").c_str(), 0600), 0);

  // The row ending in /.. names a folder that exists, but its last component is no name a copy
  // could be stored under.
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {(outside.path() / "missing.mp3").string(), "File not found: " + (outside.path() / "missing.mp3").string()},
      {(outside.path() / "folder.mp3").string(), "Not a regular file: " + (outside.path() / "folder.mp3").string()},
      // Refused at once: opening it must not wait for a writer.
      {(outside.path() / "pipe.mp3").string(), "Not a regular file: " + (outside.path() / "pipe.mp3").string()},
      {sources.string() + "/..", "Invalid filename"},
      {in_library->path, "Cannot import a file onto itself: " + in_library->path},
  };
  for (const auto& c : cases) {
    auto result = import_music_file(app, c.path);
    ASSERT_FALSE(result) << c.path;
    EXPECT_EQ(result.error(), c.error);
  }
  // Copying a file onto itself could empty it before it is read, so the track's bytes are checked
  // after the refusal.
  EXPECT_EQ(read_file(in_library->path), "m4a bytes");
  EXPECT_EQ(std::distance(fs::directory_iterator(music_folder()), fs::directory_iterator()), 1);
}

// Only music the page may name is copied into the library, where the page's
// asset URL would serve it: a file outside the roots that the operator did
// not pick, or one without sound, is refused with its path and the reason.
TEST_F(LocalMusic, ImportsOnlyMusicInsideTheRootsOrPicked) {
  // This folder lies outside both the home and the data folder, so only a pick can open it to an
  // import.
  sorvane::testing::TempFolder elsewhere;
  // Two neighbours, of which one is picked: picking a file must not admit the rest of its folder.
  write_file(elsewhere.path() / "song.mp3", "ID3 elsewhere");
  write_file(elsewhere.path() / "picked.mp3", "ID3 picked");
  const fs::path notes = source("notes.txt", "my password is swordfish");
  const fs::path silent = source("silent.mp4", "a clip without sound");
  const std::string outside_roots = "Path is outside allowed directories";
  struct Case {
    std::string path;
    std::string engine_says;  // the engine's sound windows; "null" when it cannot read the file
    std::string reason;       // empty: imported
  };
  // The rows outside the roots get an engine answer that would pass, so only the path can refuse
  // them. The missing file there gets the same text as the existing one, which shows that the
  // roots are checked before existence.
  const Case cases[] = {
      {"/etc/shadow", kSoundWindows, outside_roots},
      {"/proc/self/environ", kSoundWindows, outside_roots},
      {(elsewhere.path() / "song.mp3").string(), kSoundWindows, outside_roots},
      {(elsewhere.path() / "missing.mp3").string(), kSoundWindows, outside_roots},
      {"", kSoundWindows, outside_roots},
      {notes.string(), "null", "it is not a media file the app can read"},
      {silent.string(), "[]", "it holds no sound"},
      {(elsewhere.path() / "picked.mp3").string(), kSoundWindows, ""},
      {source("Drop.mp3", "ID3 drop").string(), kSoundWindows, ""},
  };
  video::testing::RecordingAppHandle picker;
  picker.pick(elsewhere.path() / "picked.mp3");
  for (const Case& c : cases) {
    // Scripted anew for each row, before the import that uses it. A null text stands for a file
    // the engine cannot read, an empty list for one it reads but hears nothing in, and the two
    // lead to different reasons.
    fake::script(fake::Entry::analyze_audio_energy,
                 c.engine_says == "null" ? fake::Answer::null_text() : fake::Answer::with_text(c.engine_says));
    auto result = import_music_file(picker, c.path);
    if (c.reason.empty()) {
      ASSERT_TRUE(result) << c.path << ": " << result.error();
      EXPECT_EQ(read_file(result->path), read_file(c.path));
    } else {
      ASSERT_FALSE(result) << c.path;
      EXPECT_EQ(result.error(), "Refusing to import " + c.path + ": " + c.reason);
    }
  }
  // Looks at the folder itself rather than at the answers, so a refused file that was copied
  // anyway would be noticed.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(music_folder())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"picked.mp3", "Drop.mp3"}));
}

TEST_F(LocalMusic, ScanListsAudioByExtensionOnly) {
  // The music folder has not been made yet, and that counts as an empty library, not as an error.
  auto missing = scan_local_music(app);
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_TRUE(missing->empty());

  fs::create_directories(music_folder());
  auto empty = scan_local_music(app);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  // Upper and lower case do not matter in the extension. The name .mp3 is all stem and has no
  // extension for std::filesystem, g has none either, and ogg is not among the listed kinds.
  for (const char* name : {"a.FLAC", "b.mp3", "notes.txt", ".mp3", "c.Wav", "d.aac", "e.m4a", "f.ogg", "g"}) {
    write_file(music_folder() / name, "x");
  }
  // A folder with a music extension is listed like a file, whereas nested is not entered, so
  // deep.mp3 stays out.
  fs::create_directories(music_folder() / "dir.mp3");
  fs::create_directories(music_folder() / "nested");
  write_file(music_folder() / "nested" / "deep.mp3", "x");
  ASSERT_EQ(::mkfifo((music_folder() / "pipe.mp3").c_str(), 0600), 0);

  fake::script(fake::Entry::get_video_duration, fake::Answer::with_real(3.5));
  auto scanned = scan_local_music(app);
  ASSERT_TRUE(scanned) << scanned.error();
  std::set<std::string> names;
  for (const ImportedMusicFile& file : *scanned) {
    names.insert(file.filename);
    EXPECT_EQ(file.path, (music_folder() / file.filename).string());
    // Worked out from the disk for each entry: the folder and the pipe are listed with a duration
    // of 0, the five real files with the engine's 3.5.
    const bool regular = fs::is_regular_file(fs::symlink_status(file.path));
    EXPECT_EQ(file.duration, regular ? 3.5 : 0.0) << file.filename;
  }
  EXPECT_EQ(names, (std::set<std::string>{"a.FLAC", "b.mp3", "c.Wav", "d.aac", "e.m4a", "dir.mp3", "pipe.mp3"}));
  // The engine is asked about regular files only: it could wait on a FIFO.
  EXPECT_EQ(fake::calls(fake::Entry::get_video_duration).size(), 5u);
}

TEST_F(LocalMusic, WithoutADataFolder) {
  // Both have to go, because HOME is what the data folder falls back on when XDG_DATA_HOME is
  // unset.
  env.set("XDG_DATA_HOME", std::nullopt);
  env.set("HOME", std::nullopt);
  // The source can still be written, as its path was fixed when the fixture was built. Import
  // reports the data folder and not the roots, although HOME is gone for both.
  for (auto error : {import_music_file(app, source("x.mp3", "x").string()).error(), scan_local_music(app).error()}) {
    EXPECT_EQ(error.rfind("Failed to get app data dir: ", 0), 0u) << error;
  }
}

using ServiceTracks = ServiceClientTest;

TEST_F(ServiceTracks, TracksInTheServicesOrder) {
  // No reply is scripted here, so the tracks are the service's own.
  auto tracks = fetch_music_tracks(api(), token);
  ASSERT_TRUE(tracks) << tracks.error();
  ASSERT_FALSE(tracks->empty());
  EXPECT_GT(tracks->front().duration, 0.0);
}

// The music picker plays a track through the page's asset URL: the command
// grants each track that names a local audio file the page could name
// itself (inside the roots or what was picked), and nothing else the
// service may name.
TEST_F(ServiceTracks, LocalAudioFilesOfTheListArePlayableInThePage) {
  sorvane::testing::TempFolder media;
  sorvane::testing::TempFolder elsewhere;  // neither in the roots nor picked
  const fs::path song = media.path() / "blue_sky_drop.m4a";
  write_file(song, "m4a");
  write_file(elsewhere.path() / "private.m4a", "m4a");
  write_file(media.path() / "notes.txt", "not music");
  fs::create_directories(media.path() / "folder.mp3");
  // The link has a music name and lies in the picked folder, but it leads to a text. Judging the
  // link's own name would grant it.
  fs::create_symlink(media.path() / "notes.txt", media.path() / "disguised.mp3");
  // Fills in every field a track needs, so no row is dropped as malformed and only the file
  // address differs between them.
  const auto track = [](const std::string& id, const std::string& file_url) {
    return Json{{"id", id}, {"name", id}, {"file_url", file_url}, {"duration", 60}, {"intro_end", 1},
                {"buildup_start", 2}, {"drop_time", 3}, {"outro_start", 50}};
  };
  const Json tracks = Json::array({
      track("local", song.string()),
      track("text", (media.path() / "notes.txt").string()),
      track("missing", (media.path() / "gone.mp3").string()),
      track("folder", (media.path() / "folder.mp3").string()),
      track("link to a text", (media.path() / "disguised.mp3").string()),
      track("relative", "media/blue_sky_drop.m4a"),
      track("remote", "https://cdn.example.test/drop.m4a"),
      track("elsewhere", (elsewhere.path() / "private.m4a").string()),
  });
  script("GET", "/api/music_tracks",
         Json::array({{{"status", 200}, {"json", {{"success", true}, {"music_tracks", tracks}}}}}));
  video::testing::RecordingAppHandle page;
  // Picks the whole folder, so the files refused below are refused for what they are and not for
  // where they lie.
  page.pick(media.path());
  auto listed = fetch_music_tracks_for_page(page, api(), token);
  ASSERT_TRUE(listed) << listed.error();
  // Refusing a grant does not shorten the list: all eight tracks are still returned.
  EXPECT_EQ(listed->size(), 8u);
  // Grants are compared in canonical form, with links resolved, since the temporary folder may
  // itself be reached through one.
  EXPECT_EQ(page.granted(), std::vector<std::string>{fs::canonical(song).string()});
}

TEST_F(ServiceTracks, AMalformedTrackIsSkippedNotTheList) {
  // Holds an extra field that no track uses, which must not make it malformed.
  const std::string good = R"({"id":"t1","name":"Rise","file_url":"/m/rise.m4a","duration":120,"intro_end":8,)"
                           R"("buildup_start":30,"drop_time":45.5,"outro_start":100,"extra":[1]})";
  const std::string bad = R"({"id":"t2","name":"No drop","file_url":"/m/x.m4a","duration":90})";
  // The status is 401 while the body says success; the body decides, so the list is still read.
  script("GET", "/api/music_tracks",
         Json::array({{{"status", 401}, {"body", R"({"success":true,"music_tracks":[)" + good + "," + bad + "]}"}}}));
  auto tracks = fetch_music_tracks(api(), token);
  ASSERT_TRUE(tracks) << tracks.error();
  ASSERT_EQ(tracks->size(), 1u);
  EXPECT_EQ(tracks->front().id, "t1");
  EXPECT_EQ(tracks->front().drop_time, 45.5);
  // Positions count from 0, so the second entry is reported as track 1. It lacks several fields,
  // and the text names one of them.
  EXPECT_NE(log_text().find("Music track 1 skipped: missing field `intro_end`"), std::string::npos) << log_text();
}

TEST_F(ServiceTracks, AnswersAndFailureTexts) {
  // An absent error and an empty one are kept apart: the first expects an empty list, the second a
  // failure whose text is empty. A reply without the success field fails even though it holds a
  // list, and an errors list is not used for the text here.
  const struct {
    int status;
    std::string body;
    std::optional<std::string> error;  // none: an empty list
  } cases[] = {
      {200, R"({"success":true})", std::nullopt},
      {200, R"({"success":true,"music_tracks":null})", std::nullopt},
      {200, R"({"success":true,"music_tracks":[],"music_tracks":[]})", std::nullopt},
      {200, R"({"music_tracks":[]})", "Unknown error"},
      {500, R"({"success":false,"error":null,"errors":["x"]})", "Unknown error"},
      {200, R"({"success":false,"error":""})", ""},
      {403, R"({"success":false,"error":"Not your dropzone"})", "Not your dropzone"},
  };
  for (const auto& c : cases) {
    script("GET", "/api/music_tracks", Json::array({{{"status", c.status}, {"body", c.body}}}));
    auto tracks = fetch_music_tracks(api(), token);
    if (!c.error) {
      ASSERT_TRUE(tracks) << c.body << ": " << tracks.error();
      EXPECT_TRUE(tracks->empty());
    } else {
      ASSERT_FALSE(tracks) << c.body;
      EXPECT_EQ(tracks.error(), *c.error);
    }
  }
  script("GET", "/api/music_tracks", Json::array({{{"body", "<html>"}}}));
  auto html = fetch_music_tracks(api(), token);
  ASSERT_FALSE(html);
  // Only the beginning is compared, because the rest is the parser's own wording.
  EXPECT_EQ(html.error().rfind("Failed to parse response: ", 0), 0u);
}

}  // namespace
}  // namespace sorvane::api::testing
