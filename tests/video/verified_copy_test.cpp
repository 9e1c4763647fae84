// The verified copy: names, events, verification by content and what a
// failure leaves behind.
#include "video/verified_copy.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>

#include "card_sandbox.h"
#include "card_tree.h"
#include "deep_tree.h"
#include "common/path_text.h"
#include "recording_app_handle.h"
#include "video/copy_leftovers.h"
#include "video/copy_name.h"
#include "video/verified_copy_record.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::RecordedEvent;
using testing::write_patterned_file;

constexpr std::size_t kMiB = 1024 * 1024;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<RecordedEvent> events_named(const testing::RecordingAppHandle& app, const std::string& name) {
  std::vector<RecordedEvent> matching;
  for (const RecordedEvent& event : app.events()) {
    if (event.name == name) matching.push_back(event);
  }
  return matching;
}

class VerifiedCopy : public ::testing::Test {
 protected:
  CopyJobResult copy(const std::vector<fs::path>& sources, const fs::path& destination,
                     std::optional<std::string> job_id = "copy:CARD:1:abcdef",
                     const CopyHooks* hooks = nullptr, bool include_card_files = false) {
    std::vector<std::string> files;
    for (const fs::path& source : sources) files.push_back(source.string());
    return copy_files_to_directory_blocking(&app, files, destination.string(), job_id, include_card_files, hooks);
  }
  // The data folder's, where the page copies cards.
  fs::path data_folder() const { return sandbox.path("data") / "video.sorvane.desktop"; }
  fs::path imports() const { return data_folder() / "imports"; }

  testing::CardSandbox sandbox;
  testing::RecordingAppHandle app;
};

TEST_F(VerifiedCopy, CopiesACardWithEventsAndKeepsTimes) {
  const fs::path clip = write_patterned_file(sandbox.card("CARD") / "DCIM/100GOPRO/GX010001.MP4", 3 * kMiB + 5, 1);
  const fs::path photo = write_patterned_file(sandbox.card("CARD") / "DCIM/100GOPRO/G0010002.JPG", 700, 2);
  const struct timespec times[2] = {{1700000000, 0}, {1700000000, 250000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, clip.c_str(), times, 0), 0);

  const CopyJobResult copied = copy({clip, photo}, imports());
  ASSERT_TRUE(copied.has_value()) << copied.error();
  const fs::path folder = fs::canonical(imports());
  const std::vector<CopiedMediaFile> expected{
      {clip.string(), (folder / "GX010001.MP4").string(), "GX010001.MP4", 3 * kMiB + 5, 3 * kMiB + 5, true, true},
      {photo.string(), (folder / "G0010002.JPG").string(), "G0010002.JPG", 700, 700, true, true},
  };
  EXPECT_EQ(*copied, expected);
  EXPECT_EQ(read_file(folder / "GX010001.MP4"), read_file(clip));
  EXPECT_EQ(read_file(folder / "G0010002.JPG"), read_file(photo));
  struct stat copy_facts {};
  ASSERT_EQ(::stat((folder / "GX010001.MP4").c_str(), &copy_facts), 0);
  EXPECT_EQ(copy_facts.st_mtim.tv_sec, 1700000000);
  EXPECT_EQ(copy_facts.st_mtim.tv_nsec, 250000000);

  // The first chunk is reported at once; every file ends with its
  // file-complete event followed by a forced progress event.
  const std::vector<RecordedEvent> events = app.events();
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events.front().name, "media-copy-progress");
  EXPECT_EQ(events.front().payload["copied_bytes"], kMiB);
  EXPECT_EQ(events.front().payload["file_index"], 1);
  EXPECT_EQ(events.front().payload["current_file"], "GX010001.MP4");
  const RecordedEvent& last = events.back();
  EXPECT_EQ(last.name, "media-copy-progress");
  EXPECT_EQ(last.payload["progress"], 100.0);
  EXPECT_EQ(last.payload["copied_bytes"], 3 * kMiB + 705);
  EXPECT_EQ(last.payload["total_bytes"], 3 * kMiB + 705);
  EXPECT_EQ(last.payload["file_index"], 2);
  EXPECT_EQ(last.payload["total_files"], 2);
  EXPECT_GT(last.payload["bytes_per_second"].get<double>(), 0.0);
  const std::vector<RecordedEvent> completed = events_named(app, "media-copy-file-complete");
  ASSERT_EQ(completed.size(), 2u);
  EXPECT_EQ(completed[0].payload["job_id"], "copy:CARD:1:abcdef");
  EXPECT_EQ(completed[0].payload["file"]["path"], expected[0].path);
  EXPECT_EQ(completed[1].payload["file"]["source_path"], photo.string());
  EXPECT_EQ(events[events.size() - 2].name, "media-copy-file-complete");
}

TEST_F(VerifiedCopy, NamesNeverTakeAnExistingEntry) {
  struct Case {
    const char* what;
    std::vector<std::string> sources;   // relative to the card
    std::vector<std::string> existing;  // files already in the destination
    std::vector<std::string> dangling_links;
    std::vector<std::string> copy_names;
  };
  const Case cases[] = {
      {"same name three times", {"A/GX01.MP4", "B/GX01.MP4", "C/GX01.MP4"}, {}, {}, {"GX01.MP4", "GX01_2.MP4", "GX01_3.MP4"}},
      {"already in the folder", {"A/GX01.MP4"}, {"GX01.MP4", "GX01_2.MP4"}, {}, {"GX01_3.MP4"}},
      {"without extension", {"A/README", "B/README"}, {}, {}, {"README", "README_2"}},
      {"ending in a dot", {"A/clip.", "B/clip."}, {}, {}, {"clip.", "clip_2"}},
      {"colon and white space", {"A/12:30.mov", "A/ \t"}, {}, {}, {"12_30.mov", "media_file"}},
      {"a dangling link is a taken name", {"A/GX01.MP4"}, {}, {"GX01.MP4"}, {"GX01_2.MP4"}},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path card = sandbox.card("CARD" + std::to_string(run));
    const fs::path destination = imports() / ("dest" + std::to_string(run++));
    std::vector<fs::path> sources;
    unsigned seed = 10;
    for (const std::string& source : c.sources) sources.push_back(write_patterned_file(card / source, 100, seed++));
    for (const std::string& name : c.existing) testing::write_file(destination / name, 3);
    fs::create_directories(destination);
    const fs::path elsewhere = sandbox.root() / ("target" + std::to_string(run));
    for (const std::string& name : c.dangling_links) fs::create_symlink(elsewhere, destination / name);

    const CopyJobResult copied = copy(sources, destination, std::nullopt);
    ASSERT_TRUE(copied.has_value()) << copied.error();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < copied->size(); ++i) {
      names.push_back((*copied)[i].filename);
      EXPECT_EQ(read_file((*copied)[i].path), read_file(sources[i]));
    }
    EXPECT_EQ(names, c.copy_names);
    for (const std::string& name : c.existing) EXPECT_EQ(fs::file_size(destination / name), 3u);
    EXPECT_FALSE(fs::exists(elsewhere)) << "written through a link";
  }
}

TEST(CopyNames, NumberedNamesKeepTheExtension) {
  EXPECT_EQ(numbered_copy_name("GX010001.MP4", 3), "GX010001_3.MP4");
  EXPECT_EQ(numbered_copy_name("README", 2), "README_2");
  EXPECT_EQ(numbered_copy_name("clip.", 2), "clip_2");
  EXPECT_EQ(numbered_copy_name(".hidden", 2), ".hidden_2");
  EXPECT_EQ(numbered_copy_name("a.tar.gz", 2), "a.tar_2.gz");
}

TEST(CopyNames, EveryNumberTakenFallsBackToTheTimeAndKeepsTheExtension) {
  sorvane::testing::TempFolder folder;
  std::ofstream(folder.path() / "GX01.MP4");
  for (int n = 2; n <= 9999; ++n) std::ofstream(folder.path() / ("GX01_" + std::to_string(n) + ".MP4"));
  const UniqueFd fd(::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY));
  auto created = create_temporary_copy(fd.get(), "GX01.MP4");
  ASSERT_TRUE(created.has_value()) << created.error();
  EXPECT_TRUE(is_temporary_copy_name(created->name)) << created->name;
  auto placed = place_copy(fd.get(), created->name, "GX01.MP4", 1765900000123);
  ASSERT_TRUE(placed.has_value()) << placed.error();
  EXPECT_EQ(*placed, "GX01_1765900000123.MP4");
  // Even that name is only ever taken when free.
  auto again = create_temporary_copy(fd.get(), "GX01.MP4");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(place_copy(fd.get(), again->name, "GX01.MP4", 1765900000123).error(), EEXIST);
  EXPECT_EQ(fs::file_size(folder.path() / "GX01_1765900000123.MP4"), 0u);
}

TEST(CopyNames, TemporaryNamesAreNeverACopysName) {
  const struct {
    std::string name;
    bool temporary;
  } cases[] = {
      {".GX010001.MP4.0a1b2c3d.partial", true},
      {"." + std::string(200, 'x') + ".ffffffff.partial", true},
      {"GX010001.MP4", false},
      {"GX010001.MP4.0a1b2c3d.partial", false},  // not hidden
      {".GX010001.MP4.0a1b2c3.partial", false},  // seven digits
      {".GX010001.MP4.0a1b2c3g.partial", false},
      {".partial", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_temporary_copy_name(c.name), c.temporary) << c.name;
}

TEST_F(VerifiedCopy, TwoJobsIntoOneFolderNeverShareAFile) {
  std::vector<fs::path> first, second;
  for (unsigned i = 1; i <= 6; ++i) {
    const std::string name = "DCIM/100GOPRO/GX01000" + std::to_string(i) + ".MP4";
    first.push_back(write_patterned_file(sandbox.card("A") / name, 300000 + i, i));
    second.push_back(write_patterned_file(sandbox.card("B") / name, 300000 + i, 100 + i));
  }
  CopyJobResult a = std::vector<CopiedMediaFile>{}, b = std::vector<CopiedMediaFile>{};
  std::thread other([&] { b = copy(second, imports(), "copy:B"); });
  a = copy(first, imports(), "copy:A");
  other.join();
  ASSERT_TRUE(a.has_value()) << a.error();
  ASSERT_TRUE(b.has_value()) << b.error();
  std::set<std::string> paths;
  for (const auto* job : {&*a, &*b}) {
    for (const CopiedMediaFile& file : *job) {
      paths.insert(file.path);
      EXPECT_EQ(read_file(file.path), read_file(file.source_path)) << file.path;
    }
  }
  EXPECT_EQ(paths.size(), 12u);
  EXPECT_EQ(names_in(imports()).size(), 12u);
}

TEST_F(VerifiedCopy, EdgeJobs) {
  // Nothing to copy: nothing created, nothing sent.
  const CopyJobResult none = copy({}, imports() / "never");
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(fs::exists(imports() / "never"));
  EXPECT_TRUE(app.events().empty());

  // Empty files: each is reported, and the job reads 100 percent throughout.
  const fs::path empty_a = testing::write_file(sandbox.card("E") / "DCIM/a.MP4", 0);
  const fs::path empty_b = testing::write_file(sandbox.card("E") / "DCIM/b.MP4", 0);
  const CopyJobResult empties = copy({empty_a, empty_b}, imports());
  ASSERT_TRUE(empties.has_value()) << empties.error();
  EXPECT_EQ((*empties)[1].size_bytes, 0u);
  EXPECT_TRUE((*empties)[1].verified);
  const std::vector<RecordedEvent> progress = events_named(app, "media-copy-progress");
  ASSERT_EQ(progress.size(), 2u);
  for (const RecordedEvent& event : progress) EXPECT_EQ(event.payload["progress"], 100.0);

  // A destination reached through a link answers the resolved folder.
  fs::create_directories(imports() / "real");
  fs::create_directory_symlink(imports() / "real", imports() / "linked");
  const CopyJobResult linked = copy({empty_a}, imports() / "linked", std::nullopt);
  ASSERT_TRUE(linked.has_value()) << linked.error();
  EXPECT_EQ((*linked)[0].path, (fs::canonical(imports() / "real") / "a.MP4").string());
}

// A failure deletes only the copy it was making; earlier copies stay.
TEST_F(VerifiedCopy, FailuresLeaveOnlyVerifiedCopies) {
  const fs::path card = sandbox.card("CARD");
  const fs::path first = write_patterned_file(card / "DCIM/100GOPRO/GX010001.MP4", 2 * kMiB, 1);
  const fs::path second = write_patterned_file(card / "DCIM/100GOPRO/GX010002.MP4", 3 * kMiB + 1, 2);
  const std::string second_text = fs::canonical(second).string();
  // Acts once `count` chunks are written: the first file takes two. The card
  // is read one chunk ahead of the write, so what happens after the second
  // file's first chunk is written shows from its third chunk on.
  const auto after_writes = [](int count, std::function<void()> act) {
    auto writes = std::make_shared<int>(0);
    CopyHooks hooks;
    hooks.write = [writes, count, act](int fd, const void* data, std::size_t size) -> ssize_t {
      const ssize_t wrote = ::write(fd, data, size);
      if (++*writes == count) act();
      return wrote;
    };
    return hooks;
  };
  const CopyHooks vanishes = after_writes(2, [&] { fs::remove(second); });
  const CopyHooks grows = after_writes(3, [&] { std::ofstream(second, std::ios::app) << "late"; });
  const CopyHooks shrinks = after_writes(3, [&] { fs::resize_file(second, 2 * kMiB + 10); });
  // The destination fills up in the middle of the second file.
  auto writes = std::make_shared<int>(0);
  CopyHooks no_space;
  no_space.write = [writes](int fd, const void* data, std::size_t size) -> ssize_t {
    if (++*writes == 4) {
      errno = ENOSPC;
      return -1;
    }
    return ::write(fd, data, size);
  };
  CopyHooks flip_a_bit;
  flip_a_bit.before_read_back = [](const fs::path& copy) {
    if (copy.filename().string().find("GX010002.MP4") == std::string::npos) return;
    std::fstream file(copy, std::ios::in | std::ios::out | std::ios::binary);
    file.seekg(12345);
    const char byte = static_cast<char>(file.get());
    file.seekp(12345);
    file.put(static_cast<char>(byte ^ 0x10));
  };
  struct Case {
    const char* what;
    const CopyHooks* hooks;
    std::string error;
  };
  const Case cases[] = {
      {"source vanishes before its copy", &vanishes, "Failed to copy " + second_text + ": No such file or directory"},
      {"source grows while copied", &grows,
       "Copy verification failed for " + second_text + ": source=3145729 bytes, copied=3145733 bytes, "
       "destination=3145733 bytes"},
      {"source shrinks while copied", &shrinks,
       "Copy verification failed for " + second_text + ": source=3145729 bytes, copied=2097162 bytes, "
       "destination=2097162 bytes"},
      {"destination full", &no_space, "Failed to copy " + second_text + ": No space left on device"},
      {"a bit flipped on the medium", &flip_a_bit, "Copy verification failed for " + second_text},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_patterned_file(second, 3 * kMiB + 1, 2);
    *writes = 0;
    const fs::path destination = imports() / ("imports" + std::to_string(run++));
    const CopyJobResult copied = copy({first, second}, destination, "copy:CARD", c.hooks);
    ASSERT_FALSE(copied.has_value());
    EXPECT_EQ(copied.error().substr(0, c.error.size()), c.error);
    EXPECT_EQ(names_in(destination), std::vector<std::string>{"GX010001.MP4"});
    EXPECT_EQ(read_file(destination / "GX010001.MP4"), read_file(first));
    // No record: the card cannot be formatted on the strength of this job.
    EXPECT_FALSE(verified_copy_fingerprint(fs::canonical(card).string()).has_value());
  }

  // The next file is written while one is read back: when the earlier one
  // fails, the later one goes too, unreported.
  CopyHooks flip_the_first;
  flip_the_first.before_read_back = [&](const fs::path& copy) {
    if (copy.filename().string().find("GX010001.MP4") != std::string::npos) {
      std::ofstream(copy, std::ios::in | std::ios::out) << "X";
    }
  };
  const std::size_t reported = events_named(app, "media-copy-file-complete").size();
  const CopyJobResult copied = copy({first, second}, imports() / "flipped", "copy:CARD", &flip_the_first);
  ASSERT_FALSE(copied.has_value());
  const std::string failed_first = "Copy verification failed for " + fs::canonical(first).string() + ":";
  EXPECT_EQ(copied.error().substr(0, failed_first.size()), failed_first);
  EXPECT_TRUE(fs::is_empty(imports() / "flipped"));
  EXPECT_EQ(events_named(app, "media-copy-file-complete").size(), reported);
}

// A chunk is written on a helper thread: what goes wrong there reaches the
// job as if it had happened on the job's own thread, and leaves no copy.
TEST_F(VerifiedCopy, AFailureOnTheWriterReachesTheJob) {
  const fs::path clip = write_patterned_file(sandbox.card("CARD") / "DCIM/GX010001.MP4", 3 * kMiB, 1);
  CopyHooks throws;
  throws.write = [](int, const void*, std::size_t) -> ssize_t { throw std::runtime_error("the writer broke"); };
  EXPECT_THROW(copy({clip}, imports(), "copy:CARD", &throws), std::runtime_error);
  EXPECT_TRUE(fs::is_empty(imports()));
}

TEST_F(VerifiedCopy, RefusesBeforeCopyingAnything) {
  const fs::path card = sandbox.card("CARD");
  const fs::path clip = write_patterned_file(card / "DCIM/GX010001.MP4", 10, 1);
  fs::create_directories(card / "DCIM/folder.MP4");
  const fs::path outside = write_patterned_file(sandbox.root() / "outside/clip.MP4", 10, 2);
  const fs::path odd_name = write_patterned_file(card / "DCIM/\xff.MP4", 10, 3);
  struct Case {
    const char* what;
    std::vector<fs::path> sources;
    fs::path destination;
    std::string error;
  };
  const Case cases[] = {
      {"a folder", {clip, card / "DCIM/folder.MP4"}, imports(),
       "Source file does not exist: " + (card / "DCIM/folder.MP4").string()},
      {"a missing file", {clip, card / "DCIM/none.MP4"}, imports(),
       "Source file does not exist: " + (card / "DCIM/none.MP4").string()},
      {"a source outside the roots", {clip, outside}, imports(), "Path is outside allowed directories: " + outside.string()},
      // Answered as the existing one: the refusal tells nothing of what is outside.
      {"a missing source outside the roots", {clip, sandbox.root() / "outside/none.MP4"}, imports(),
       "Path is outside allowed directories: " + (sandbox.root() / "outside/none.MP4").string()},
      {"a source in a missing folder outside the roots", {clip, sandbox.root() / "nowhere/none.MP4"}, imports(),
       "Path is outside allowed directories: " + (sandbox.root() / "nowhere/none.MP4").string()},
      {"a destination outside the roots", {clip}, sandbox.root() / "outside/new/deeper",
       "Refusing to copy into " + (sandbox.root() / "outside/new/deeper").string() +
           ": Sorvane copies cards only into " + imports().string() + ", onto a removable drive (" +
           sandbox.volumes().string() + ") or into a folder picked in a dialog"},
      {"a name that is not UTF-8", {odd_name}, imports(), "Invalid source filename: " + odd_name.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CopyJobResult copied = copy(c.sources, c.destination);
    ASSERT_FALSE(copied.has_value());
    EXPECT_EQ(copied.error(), c.error);
  }
  EXPECT_FALSE(fs::exists(sandbox.root() / "outside/new"));
  EXPECT_TRUE(!fs::exists(imports()) || fs::is_empty(imports()));
  EXPECT_TRUE(events_named(app, "media-copy-file-complete").empty());
}

// The destination is resolved as a whole before any folder is made: a path
// that climbs out of the imports through folders it would create leaves
// nothing behind, and one that stays inside makes only the folder it names.
TEST_F(VerifiedCopy, DestinationsAreResolvedBeforeAnythingIsMade) {
  const fs::path clip = write_patterned_file(sandbox.card("CARD") / "DCIM/GX010001.MP4", 10, 1);
  const fs::path base = imports() / "resolving";
  fs::create_directories(base);
  fs::create_directories(sandbox.root() / "elsewhere");
  fs::create_directory_symlink(sandbox.root() / "elsewhere", base / "out-link");
  fs::create_directory_symlink(sandbox.root() / "elsewhere/missing", base / "dangling");
  const auto refused = [](const std::string& destination) { return "Refusing to copy into " + destination + ":"; };
  struct Case {
    const char* what;
    std::string destination;
    std::string error;     // the start of the refusal; "" when accepted
    fs::path accepted_as;  // the folder the copy lands in
  };
  const std::string from = base.string();
  const std::vector<Case> cases = {
      {"climbing out through new folders", from + "/new/../../../escaped/made", refused(from + "/new/../../../escaped/made"), {}},
      {"climbing out deep below new folders", from + "/a/b/c/../../../../../escaped",
       refused(from + "/a/b/c/../../../../../escaped"), {}},
      {"climbing out through a link", from + "/out-link/made", refused(from + "/out-link/made"), {}},
      {"climbing out after a link", from + "/out-link/../../escaped", refused(from + "/out-link/../../escaped"), {}},
      {"staying inside through new folders", from + "/fresh/../day1", "", base / "day1"},
      {"the imports folder itself", imports().string(), "", imports()},
      // A link is never a folder to make or go through.
      {"a dangling link on the way", from + "/dangling/sub", "Failed to create destination directory: Not a directory", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CopyJobResult copied = copy({clip}, c.destination, std::nullopt);
    if (c.error.empty()) {
      ASSERT_TRUE(copied.has_value()) << copied.error();
      EXPECT_EQ((*copied)[0].path, (fs::canonical(c.accepted_as) / "GX010001.MP4").string());
    } else {
      ASSERT_FALSE(copied.has_value());
      EXPECT_EQ(copied.error().substr(0, c.error.size()), c.error);
    }
  }
  EXPECT_FALSE(fs::exists(data_folder() / "escaped"));
  EXPECT_FALSE(fs::exists(imports() / "escaped"));
  EXPECT_TRUE(fs::is_empty(sandbox.root() / "elsewhere"));
  EXPECT_EQ(names_in(base), (std::vector<std::string>{"dangling", "day1", "out-link"}));

  // An existing file on the way, on the card (a removable root).
  const CopyJobResult through_a_file = copy({clip}, clip.string() + "/sub", std::nullopt);
  ASSERT_FALSE(through_a_file.has_value());
  EXPECT_EQ(through_a_file.error(), "Failed to create destination directory: Not a directory");
}

// A copy writes only where the page copies cards: into the data folder's
// imports, onto a removable drive (a backup drive) or into a folder the
// operator picked this run; never into the home (a card's other files would
// then land wherever the page named, an autostart entry among them), nor
// elsewhere in the data folder or the temporary folders.
TEST_F(VerifiedCopy, DestinationsAreOnlyWhereCardsAreCopied) {
  const fs::path card = sandbox.card("CARD");
  const fs::path clip = write_patterned_file(card / "DCIM/100GOPRO/GX010001.MP4", 100, 1);
  write_patterned_file(card / "launch.desktop", 50, 2);
  const fs::path picked = sandbox.root() / "picked-backup";
  fs::create_directories(picked);
  app.pick(picked);
  const fs::path home = sandbox.home();
  struct Case {
    const char* what;
    fs::path destination;
    bool accepted;
  };
  const Case cases[] = {
      {"the home's autostart folder", home / ".config/autostart", false},
      {"the home itself", home, false},
      {"the data folder's music", data_folder() / "music", false},
      {"the data folder itself", data_folder(), false},
      {"a folder outside every root", sandbox.root() / "outside", false},
      {"the private temporary folder", sandbox.path("runtime") / "sorvane", false},
      {"a folder the operator picked", picked / "2026-06-01/Jump", true},
      {"the imports", imports() / "CARD_2026-06-01T09-30-12-345Z", true},
      {"a backup drive", sandbox.volumes() / "SSD/Backups/2026-06-01", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CopyJobResult copied = copy({clip}, c.destination, std::nullopt, nullptr, true);
    if (c.accepted) {
      ASSERT_TRUE(copied.has_value()) << copied.error();
      EXPECT_EQ(read_file(c.destination / "GX010001.MP4"), read_file(clip));
      EXPECT_TRUE(fs::exists(c.destination / "card_files/launch.desktop"));
      continue;
    }
    ASSERT_FALSE(copied.has_value());
    EXPECT_EQ(copied.error(), "Refusing to copy into " + c.destination.string() + ": Sorvane copies cards only into " +
                                  imports().string() + ", onto a removable drive (" + sandbox.volumes().string() +
                                  ") or into a folder picked in a dialog");
    EXPECT_FALSE(fs::exists(c.destination / "GX010001.MP4"));
    EXPECT_FALSE(fs::exists(c.destination / "card_files"));
  }
  EXPECT_FALSE(fs::exists(home / ".config")) << "a refused copy makes no folder";
}

// A source is read wherever the page may read: inside the allowed roots or
// in what the operator picked (a folder on a second disk).
TEST_F(VerifiedCopy, SourcesMayLieInAPickedFolder) {
  const fs::path clip = write_patterned_file(sandbox.root() / "second-disk/GX010001.MP4", 100, 1);
  const CopyJobResult before = copy({clip}, imports(), std::nullopt);
  ASSERT_FALSE(before.has_value());
  EXPECT_EQ(before.error(), "Path is outside allowed directories: " + clip.string());
  app.pick(sandbox.root() / "second-disk");
  const CopyJobResult picked = copy({clip}, imports(), std::nullopt);
  ASSERT_TRUE(picked.has_value()) << picked.error();
  EXPECT_EQ(read_file((*picked)[0].path), read_file(clip));
}

// A copy is written under a temporary name and takes its own only once it
// is verified: a process killed mid-copy leaves no file under the card
// file's name, and what it left is cleared, by the next start (the sweep of
// the imports) or by the next copy into that folder, without taking the
// file of a copy still running.
TEST_F(VerifiedCopy, AKilledCopyLeavesNoFileUnderItsNameAndItsLeftoverGoes) {
  const fs::path clip = write_patterned_file(sandbox.card("CARD") / "DCIM/100GOPRO/GX010001.MP4", 4 * kMiB, 1);
  const fs::path folder = imports() / "CARD_2026-06-01T09-30-12-345Z";
  const auto kill_mid_copy = [&] {
    int started[2];
    EXPECT_EQ(::pipe(started), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(started[0]);
      auto writes = std::make_shared<int>(0);
      CopyHooks stall;
      stall.write = [&, writes](int fd, const void* data, std::size_t size) -> ssize_t {
        const ssize_t wrote = ::write(fd, data, size);
        if (++*writes == 2) {
          const char byte = 1;
          (void)!::write(started[1], &byte, 1);
          for (;;) ::pause();
        }
        return wrote;
      };
      copy({clip}, folder, std::nullopt, &stall);
      ::_exit(0);
    }
    ::close(started[1]);
    char byte = 0;
    EXPECT_EQ(::read(started[0], &byte, 1), 1) << "the copy never got going";
    ::close(started[0]);
    // While it runs, its file is its own: no sweep takes it.
    EXPECT_TRUE(remove_abandoned_copies(imports(), true).empty());
    ::kill(child, SIGKILL);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
  };

  kill_mid_copy();
  std::vector<std::string> left = names_in(folder);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].starts_with(".GX010001.MP4.") && left[0].ends_with(".partial")) << left[0];
  EXPECT_EQ(fs::file_size(folder / left[0]), 2 * kMiB) << "half a copy, under a name no copy bears";
  // The next start clears it.
  EXPECT_EQ(remove_abandoned_copies(imports(), true), std::vector<fs::path>{folder / left[0]});
  EXPECT_TRUE(fs::is_empty(folder));

  // Killed again; the next copy into the folder clears it and takes the card
  // file's own name.
  kill_mid_copy();
  const CopyJobResult copied = copy({clip}, folder, std::nullopt);
  ASSERT_TRUE(copied.has_value()) << copied.error();
  EXPECT_EQ((*copied)[0].filename, "GX010001.MP4");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"GX010001.MP4"});
  EXPECT_EQ(read_file(folder / "GX010001.MP4"), read_file(clip));
}

// A copy of a card file keeps the card's depth, which may go past the
// longest path the system takes whole: the sweep still finds a killed copy's
// leftover there, and goes on to the folders after it.
TEST_F(VerifiedCopy, TheSweepReachesLeftoversAtAnyDepth) {
  const testing::DeepTreeCleanup cleanup(sandbox.root());
  const fs::path deep = fs::path("CARD_1/card_files/DCIM") / testing::long_names(18, 250);
  fs::create_directories(imports());
  testing::write_below(imports(), deep / ".GOPR0001.GPR.0a1b2c3d.partial", "half a copy");
  testing::write_below(imports(), deep / "GOPR0002.GPR", "a verified copy");
  for (const char* card : {"CARD_0", "CARD_2", "CARD_3"}) {
    testing::write_below(imports(), fs::path(card) / ".GX010001.MP4.0a1b2c3d.partial", "half a copy");
  }
  std::vector<fs::path> removed = remove_abandoned_copies(imports(), true);
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<fs::path>{imports() / "CARD_0/.GX010001.MP4.0a1b2c3d.partial",
                                            imports() / deep / ".GOPR0001.GPR.0a1b2c3d.partial",
                                            imports() / "CARD_2/.GX010001.MP4.0a1b2c3d.partial",
                                            imports() / "CARD_3/.GX010001.MP4.0a1b2c3d.partial"}));
  EXPECT_EQ(testing::read_below(imports(), deep / ".GOPR0001.GPR.0a1b2c3d.partial"), "(missing)");
  EXPECT_EQ(testing::read_below(imports(), deep / "GOPR0002.GPR"), "a verified copy");
}

// A card's import takes every file of the card: the media it imports, and
// beside them, in the card's own layout and names, the rest (RAW photos,
// separate sound, proxies, another camera's clips, a name that is not
// UTF-8), each verified the same way. Only the media are answered.
TEST_F(VerifiedCopy, ACardsOtherFilesAreCopiedBesideItsMediaInTheCardsLayout) {
  const fs::path card = sandbox.card("CARD");
  const fs::path clip = write_patterned_file(card / "DCIM/100GOPRO/GX010001.MP4", kMiB + 3, 1);
  const fs::path photo = write_patterned_file(card / "DCIM/100GOPRO/G0010002.JPG", 700, 2);
  const std::vector<std::string> others = {
      "DCIM/100GOPRO/GOPR0003.GPR", "DCIM/100GOPRO/GX010001.LRV", "DCIM/100GOPRO/._GX010001.MP4",
      "AUDIO/ZOOM0001.WAV",         "PRIVATE/AVCHD/BDMV/STREAM/00000.MTS", "MISC/\xff\xfe take.JPG",
      "README",
  };
  unsigned seed = 10;
  for (const std::string& other : others) write_patterned_file(card / other, 2000 + seed, seed), ++seed;
  testing::write_file(card / "lost+found/#1234", 5);
  testing::write_file(card / ".Spotlight-V100/Store-V2/index", 5);

  const CopyJobResult copied = copy({clip, photo}, imports(), "copy:CARD:1:abcdef", nullptr, true);
  ASSERT_TRUE(copied.has_value()) << copied.error();
  ASSERT_EQ(copied->size(), 2u);
  EXPECT_EQ((*copied)[0].source_path, clip.string());
  EXPECT_EQ((*copied)[1].source_path, photo.string());
  EXPECT_EQ(names_in(imports()), (std::vector<std::string>{"G0010002.JPG", "GX010001.MP4", "card_files"}));
  std::vector<std::string> copied_others;
  for (const auto& entry : fs::recursive_directory_iterator(imports() / "card_files")) {
    if (!entry.is_regular_file()) continue;
    const fs::path relative = entry.path().lexically_relative(imports() / "card_files");
    copied_others.push_back(relative.string());
    EXPECT_EQ(read_file(entry.path()), read_file(card / relative)) << relative;
  }
  std::sort(copied_others.begin(), copied_others.end());
  std::vector<std::string> expected = others;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(copied_others, expected) << "every other file once, the housekeeping never";

  // Only the media are announced; the job's progress counts every file.
  EXPECT_EQ(events_named(app, "media-copy-file-complete").size(), 2u);
  const RecordedEvent last = events_named(app, "media-copy-progress").back();
  EXPECT_EQ(last.payload["total_files"], 2 + others.size());
  EXPECT_EQ(last.payload["progress"], 100.0);

  // Another card's file among the sources: nothing is copied.
  const fs::path elsewhere = write_patterned_file(sandbox.card("OTHER") / "DCIM/GX020001.MP4", 10, 3);
  const CopyJobResult mixed = copy({clip, elsewhere}, imports() / "mixed", std::nullopt, nullptr, true);
  ASSERT_FALSE(mixed.has_value());
  EXPECT_EQ(mixed.error(), "Cannot copy the card's other files: " + elsewhere.string() + " is not on the card of " +
                               clip.string());
  EXPECT_FALSE(fs::exists(imports() / "mixed/GX010001.MP4"));
}

// A real full file system where one can be mounted (root with the right to
// mount); the injected failure above covers the rest.
TEST_F(VerifiedCopy, AFullFileSystemFailsTheCopyAndLeavesNoPartialFile) {
  const fs::path small = imports() / "small";
  fs::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here";
  }
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{small};
  const fs::path clip = write_patterned_file(sandbox.card("CARD") / "DCIM/GX010001.MP4", 3 * kMiB, 1);
  const CopyJobResult copied = copy({clip}, small / "imports");
  ASSERT_FALSE(copied.has_value());
  EXPECT_EQ(copied.error(), "Failed to copy " + clip.string() + ": No space left on device");
  EXPECT_TRUE(fs::is_empty(small / "imports"));
}

}  // namespace
}  // namespace sorvane::video
