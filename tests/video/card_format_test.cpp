// Eject and format: the guards every card passes, the verified-copy record
// that alone allows an erase, and what the disk utility is asked to do.
#include "video/card_format.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "../support/scoped_env.h"
#include "card_sandbox.h"
#include "card_tree.h"
#include "deep_tree.h"
#include "log_capture.h"
#include "permission_bits_hold.h"
#include "platform/disk_utility_fake.h"
#include "recording_app_handle.h"
#include "video/card_eject.h"
#include "video/verified_copy.h"
#include "video/verified_copy_record.h"
#include "video/volume_label.h"

namespace sorvane::video {
namespace {

namespace fs = std::filesystem;
using platform::DiskUtilityError;
using platform::FakeDiskUtility;
using platform::VolumeFacts;
using testing::write_patterned_file;

using Actions = std::vector<std::vector<std::string>>;

// Each test gets its own sandbox of cards and data folders. The usual course is make_card, then
// copy, which leaves a verified-copy record for the card, then format, which consults that record
// and the files themselves before it asks the fake disk utility for an erase. The actions recorded
// by the fake show whether anything was really asked of the disk.
class CardFormat : public ::testing::Test {
 protected:
  CardFormat() : disks(FakeDiskUtility::treating_folders_as_cards()) {}

  // A card with two clips and a photo in DCIM.
  fs::path make_card(const std::string& name) {
    // The three sizes add up to 9300 bytes, the total that refusals and progress events quote
    // further down. The last argument varies the pattern, so the files differ in content as well
    // as in length.
    const fs::path card = sandbox.card(name);
    write_patterned_file(card / "DCIM/100GOPRO/GX010001.MP4", 4000, 1);
    write_patterned_file(card / "DCIM/100GOPRO/GX010002.MP4", 5000, 2);
    write_patterned_file(card / "DCIM/100GOPRO/G0010003.JPG", 300, 3);
    return card;
  }
  // Lists every regular file, whatever its kind. Directory iteration has no fixed order, so the
  // sort is what lets tests pick results by index: for make_card, 0 is the photo, 1 the 4000-byte
  // clip and 2 the 5000-byte clip.
  std::vector<std::string> media_of(const fs::path& card) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(card)) {
      if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }
  // The data folder's imports, where the page copies cards.
  fs::path copies() const { return sandbox.path("data") / "video.sorvane.desktop/imports"; }
  // Passes no job id, so the copy sends no events, and leaves out the final argument, so only the
  // listed files are taken. Tests that want the card's other files as well call the function
  // directly with true at the end.
  CopyJobResult copy(const std::vector<std::string>& files, const std::string& folder = "imports") {
    return copy_files_to_directory_blocking(&app, files, (copies() / folder).string(), std::nullopt);
  }
  // Folds success and failure into one string, so a test can compare the outcome with "ok" or with
  // the exact refusal.
  std::string format(const fs::path& card, const std::string& name = "CARD") {
    auto formatted = format_removable_drive_blocking(*disks, card.string(), name);
    return formatted ? "ok" : formatted.error();
  }
  std::string eject(const fs::path& card) {
    auto ejected = eject_removable_drive_blocking(*disks, card.string());
    return ejected ? "ok" : ejected.error();
  }
  static std::string no_record(const fs::path& card) {
    return "Refusing to format " + card.string() +
           ": no verified Sorvane copy is on record for this volume. Re-import the card in this "
           "session before formatting.";
  }

  testing::CardSandbox sandbox;
  testing::RecordingAppHandle app;
  // Tests replace this object midway to clear its actions and planned failures. Copy records are
  // not kept in it, so they outlive the swap.
  std::unique_ptr<FakeDiskUtility> disks;
};

TEST_F(CardFormat, ACopiedCardIsErasedOnceAndItsRecordDropped) {
  const fs::path card = make_card("CARD");
  ASSERT_TRUE(copy(media_of(card)).has_value());
  EXPECT_EQ(format(card, "Jump 12/06 (A)!"), "ok");
  // The erase gets the cleaned label, the device and the mount path, and the unmount has to come
  // after it. The order matters because the vector is compared as a whole.
  EXPECT_EQ(disks->actions(), (Actions{{"eraseVolume", "exfat", "Jump1206A", "/dev/CARD", card.string()},
                                       {"unmountDisk", "/dev/CARD"}}));
  EXPECT_TRUE(fs::is_empty(card));
  EXPECT_EQ(fs::file_size(copies() / "imports/GX010002.MP4"), 5000u);

  // The record went with the media: a second attempt finds none.
  write_patterned_file(card / "DCIM/100GOPRO/GX010001.MP4", 10, 1);
  // The clip put back above gives the card a DCIM folder again, so this answer comes from the
  // missing record and not from the check that the folder looks like a camera card.
  EXPECT_EQ(format(card), no_record(card));
}

TEST_F(CardFormat, RefusesWhileTheRecordOrTheCopiesDoNotHold) {
  // The recorded half of the message is fixed at what make_card writes, 2 videos, 1 photo and 9300
  // bytes. Only the current figures vary between cases.
  const auto mismatch = [](const fs::path& card, int videos_now, int photos_now, int bytes_now) {
    return "Refusing to format " + card.string() +
           ": this volume no longer matches the media Sorvane verified-copied (recorded \"" +
           card.filename().string() + "\" with 2 videos / 1 photos / 9300 bytes; now \"" +
           card.filename().string() + "\" with " + std::to_string(videos_now) + " videos / " +
           std::to_string(photos_now) + " photos / " + std::to_string(bytes_now) +
           " bytes). A different or modified card may be mounted at this path, or it holds media "
           "Sorvane never copied — format it manually only if you are certain.";
  };
  struct Case {
    const char* what;
    std::function<std::string(const fs::path& card)> act;  // answers the expected refusal
  };
  const Case cases[] = {
      {"never copied", [&](const fs::path& card) { return no_record(card); }},
      {"a new clip since the copy",
       [&](const fs::path& card) {
         // Each case copies into a folder named after its card, which keeps the copies of
         // different cases apart.
         EXPECT_TRUE(copy(media_of(card), card.filename().string()).has_value());
         testing::write_file(card / "DCIM/100GOPRO/GX010004.MP4", 700);
         // The new clip makes three videos and 9300 + 700 = 10000 bytes.
         return mismatch(card, 3, 1, 10000);
       }},
      {"a clip outside DCIM that the copy did not take",
       [&](const fs::path& card) {
         EXPECT_TRUE(copy(media_of(card), card.filename().string()).has_value());
         testing::write_file(card / "LOOSE.MP4", 50);
         // The comparison covers the whole volume and not just DCIM, so the loose clip counts:
         // 9300 + 50 = 9350 bytes.
         return mismatch(card, 3, 1, 9350);
       }},
      {"its copy deleted",
       [&](const fs::path& card) {
         const auto copied = copy(media_of(card), card.filename().string());
         // Index 1 follows the sorted list passed to the copy and is GX010001.MP4, hence the 4000
         // bytes in the message.
         fs::remove((*copied)[1].path);
         return "Refusing to format " + card.string() + ": its verified copy " + (*copied)[1].path +
                " is missing or no longer holds 4000 bytes. Re-import the card in this session "
                "before formatting.";
       }},
      {"its copy cut short",
       [&](const fs::path& card) {
         const auto copied = copy(media_of(card), card.filename().string());
         // The file is still there, so checking for existence would miss this. The size gives it
         // away, 10 bytes instead of 5000.
         fs::resize_file((*copied)[2].path, 10);
         return "Refusing to format " + card.string() + ": its verified copy " + (*copied)[2].path +
                " is missing or no longer holds 5000 bytes. Re-import the card in this session "
                "before formatting.";
       }},
      {"a job that mixed two cards",
       [&](const fs::path& card) {
         const fs::path other = make_card(card.filename().string() + "-other");
         std::vector<std::string> files = media_of(card);
         // One file from a second card is enough: the job then leaves no record for this card,
         // although all of its own files were copied.
         files.push_back(media_of(other).front());
         EXPECT_TRUE(copy(files, card.filename().string()).has_value());
         return no_record(card);
       }},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Records are looked up by the card's path, so a new name for each case keeps an earlier
    // case's record from answering for this one.
    const fs::path card = make_card("CARD" + std::to_string(run++));
    const std::string refusal = c.act(card);
    EXPECT_EQ(format(card), refusal);
    EXPECT_EQ(media_of(card).empty(), false);
  }
  // One fake serves all the cases, so a single empty list at the end shows that none of them got
  // as far as the disk.
  EXPECT_EQ(disks->actions(), Actions{});
}

// Erasing a card takes every file on it, not only the media the import
// lists: each must have a verified copy, or the card is not erased and the
// refusal names the files without one. The card's import copies them.
TEST_F(CardFormat, EveryFileOnTheCardNeedsAVerifiedCopyBeforeTheErase) {
  const fs::path card = make_card("CARD");
  // The list is taken before the other files are written, so it names only the two clips and the
  // photo.
  const std::vector<std::string> media = media_of(card);
  const std::vector<std::string> others = {"DCIM/100GOPRO/GOPR0004.GPR", "AUDIO/ZOOM0001.WAV",
                                           "PRIVATE/AVCHD/BDMV/STREAM/00000.MTS", "MISC/\xff take.JPG"};
  unsigned seed = 20;
  // The comma keeps the increment inside the loop, which gives the files sizes 1020 to 1023 and a
  // different pattern each.
  for (const std::string& other : others) write_patterned_file(card / other, 1000 + seed, seed), ++seed;
  // The volume's own housekeeping needs no copy.
  testing::write_file(card / "lost+found/#77", 3);
  testing::write_file(card / "System Volume Information/IndexerVolumeGuid", 3);

  // The media alone copied: nothing is erased, and the refusal names what
  // has no copy.
  ASSERT_TRUE(copy(media, "media_only").has_value());
  const std::string refusal = format(card);
  EXPECT_TRUE(refusal.starts_with("Refusing to format " + card.string() +
                                  ": 4 file(s) on this volume have no verified Sorvane copy: "))
      << refusal;
  // The byte 0xFF is not valid UTF-8, so the message shows U+FFFD in its place, while the file on
  // disk keeps its real name.
  for (const std::string shown : {"DCIM/100GOPRO/GOPR0004.GPR", "AUDIO/ZOOM0001.WAV",
                                  "PRIVATE/AVCHD/BDMV/STREAM/00000.MTS", "MISC/\uFFFD take.JPG"}) {
    EXPECT_NE(refusal.find(shown), std::string::npos) << shown << " in " << refusal;
  }
  // Housekeeping files are left out of the names as well as out of the count of 4.
  EXPECT_EQ(refusal.find("lost+found"), std::string::npos);

  // The card's import takes them too: then the card may be erased.
  auto whole = copy_files_to_directory_blocking(&app, media, (copies() / "imports").string(), std::nullopt, true);
  ASSERT_TRUE(whole.has_value()) << whole.error();
  // A file changed after its copy is again one without a copy.
  std::ofstream(card / "AUDIO/ZOOM0001.WAV", std::ios::app) << "more";
  // The stream above is a temporary that closes at the end of its statement, so the added bytes
  // are on disk before the card is checked. The three unchanged files still match their copies,
  // which leaves a count of 1.
  EXPECT_NE(format(card).find(": 1 file(s) on this volume have no verified Sorvane copy: AUDIO/ZOOM0001.WAV."),
            std::string::npos);
  ASSERT_TRUE(copy_files_to_directory_blocking(&app, media, (copies() / "again").string(), std::nullopt, true)
                  .has_value());
  EXPECT_EQ(format(card), "ok");
  for (const std::string& other : others) {
    // Files outside the media list land under card_files with their path on the card kept, so
    // equal names from different folders cannot collide.
    EXPECT_TRUE(fs::is_regular_file(copies() / "again/card_files" / other)) << other;
  }
}

// A card can hold a path longer than the system takes whole (here a RAW
// photo 18 folders of 250-byte names deep): the import still copies and
// verifies it, and the card is not erased while it has no copy.
TEST_F(CardFormat, AFileDeeperThanTheLongestPathIsCopiedVerifiedAndGuarded) {
  // As a local it is destroyed when the test body ends, also after a failed assertion, and so
  // before the fixture's sandbox goes.
  const testing::DeepTreeCleanup cleanup(sandbox.root());
  const fs::path card = make_card("DEEP");
  // Eighteen names of 250 bytes with their separators pass 4500 bytes, beyond the 4096 of PATH_MAX
  // on Linux, while each single name stays under the usual limit of 255.
  const fs::path deep = fs::path("DCIM") / testing::long_names(18, 250) / "GOPR0001.GPR";
  ASSERT_GT((card / deep).native().size(), static_cast<std::size_t>(PATH_MAX));
  // This has to come before the deep file is written: the list must not name that file, and a
  // plain recursive walk could not be relied on for a path this long.
  const std::vector<std::string> media = media_of(card);
  std::string raw(3000, '\0');
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<char>(i * 7 + 3);
  // The card and the path below it are passed apart, because the joined path is too long for one
  // system call.
  testing::write_below(card, deep, raw);

  // The media alone copied: the RAW photo has no copy, and the card stays.
  ASSERT_TRUE(copy(media, "media_only").has_value());
  const std::string refusal = format(card);
  EXPECT_TRUE(refusal.starts_with("Refusing to format " + card.string() +
                                  ": 1 file(s) on this volume have no verified Sorvane copy: " + deep.string() + "."))
      << refusal.substr(0, 300);
  EXPECT_EQ(testing::read_below(card, deep), raw);

  // The card's import copies it in the card's layout, verified like any file.
  const auto copied = copy_files_to_directory_blocking(&app, media, (copies() / "imports").string(),
                                                       std::nullopt, true);
  ASSERT_TRUE(copied.has_value()) << copied.error().substr(0, 300);
  // Only the short front part is resolved, since the full path would be too long for that. The
  // record holds resolved paths, so the comparison below needs it.
  const fs::path copy_of_deep = fs::canonical(copies() / "imports") / "card_files" / deep;
  EXPECT_EQ(testing::read_below(copies() / "imports/card_files", deep), raw);
  const auto record = verified_copy_fingerprint(card.string());
  ASSERT_TRUE(record.has_value());
  const auto recorded = std::find_if(record->copies.begin(), record->copies.end(),
                                     [&](const RecordedCopy& copy) { return copy.source == card / deep; });
  ASSERT_NE(recorded, record->copies.end());
  EXPECT_EQ(recorded->path, copy_of_deep);
  // The recorded hash is the 128-bit XXH3 of the content, so it can be computed here from the
  // bytes that were written.
  EXPECT_TRUE(XXH128_isEqual(recorded->hash, XXH3_128bits(raw.data(), raw.size())));

  // The erase reads that copy back too: garbled (same length and time), it
  // stops the format.
  {
    // Opened without O_TRUNC, so the copy keeps its length and only the bytes written below
    // change.
    const int fd = testing::open_below(copies() / "imports/card_files", deep, O_WRONLY);
    ASSERT_GE(fd, 0);
    struct stat before {};
    ASSERT_EQ(::fstat(fd, &before), 0);
    // The pattern holds 191, 198 and 205 at offsets 100 to 102 (100 * 7 + 3 is 703, or 191 modulo
    // 256), so these three letters do change the content.
    ASSERT_EQ(::pwrite(fd, "XYZ", 3, 100), 3);
    const struct timespec kept[2] = {before.st_atim, before.st_mtim};
    // The times were read before the write and are put back after it. Size and time then match the
    // record, and only reading the content can show the change.
    ASSERT_EQ(::futimens(fd, kept), 0);
    ::close(fd);
  }
  const std::string garbled = format(card);
  EXPECT_TRUE(garbled.starts_with("Refusing to format " + card.string() + ": its verified copy " +
                                  copy_of_deep.string() + " no longer holds what was copied from the card"))
      << garbled.substr(0, 300);
  EXPECT_EQ(disks->actions(), Actions{});

  ASSERT_TRUE(
      copy_files_to_directory_blocking(&app, media, (copies() / "again").string(), std::nullopt, true).has_value());
  // The fresh import gives the record a good copy to point to, so the garbled one in the first
  // folder no longer stands in the way.
  EXPECT_EQ(format(card), "ok");
  EXPECT_TRUE(fs::is_empty(card));
  EXPECT_EQ(testing::read_below(copies() / "again/card_files", deep), raw);
}

// What the app's user cannot read on a card may hold anything: the card's
// copy fails naming it, and the format refuses naming it, rather than take
// what it could not see for nothing. (Held to the permission bits, as root
// would read them all.)
TEST_F(CardFormat, WhatCannotBeReadFailsTheCopyAndRefusesTheFormat) {
  struct Case {
    const char* what;
    std::string file;        // the card's one file besides its media
    std::string blocked;     // that file or a folder on its way
    fs::perms mode;          // given to `blocked`
    std::string unreadable;  // `blocked` or `file`: what the app's user can no longer open
    std::string copy_error;  // the card's copy's answer; {} stands for the card's path
    std::string format_start;
  };
  const std::string unreadable = "Refusing to format {}: Sorvane could not read {}/";
  const std::string unreadable_end = " (Permission denied), so it cannot tell whether the card holds files without a "
                                     "verified copy. Make it readable and re-import the card, or copy it yourself, "
                                     "before formatting.";
  // The modes fail at different steps. Write and execute without read lets a folder be entered but
  // not listed, while read without execute gives the names but no access to the entries. That is
  // why the second case names the file inside the folder and the first names the folder.
  const Case cases[] = {
      {"a folder that cannot be listed", "PRIVATE/LOCKED/00001.MTS", "PRIVATE/LOCKED",
       fs::perms::owner_write | fs::perms::owner_exec, "PRIVATE/LOCKED",
       "Cannot copy the card's other files: could not read {}/PRIVATE/LOCKED (Permission denied)",
       unreadable + "PRIVATE/LOCKED" + unreadable_end},
      {"a folder whose entries cannot be looked at", "MISC/notes.txt", "MISC",
       fs::perms::owner_read | fs::perms::owner_write, "MISC/notes.txt",
       "Cannot copy the card's other files: could not read {}/MISC/notes.txt (Permission denied)",
       unreadable + "MISC/notes.txt" + unreadable_end},
      {"a file that cannot be read", "AUDIO/ZOOM0001.WAV", "AUDIO/ZOOM0001.WAV", fs::perms::owner_write,
       "AUDIO/ZOOM0001.WAV",
       "Failed to copy {}/AUDIO/ZOOM0001.WAV: Permission denied",
       "Refusing to format {}: 1 file(s) on this volume have no verified Sorvane copy: AUDIO/ZOOM0001.WAV."},
  };
  const auto filled = [](std::string text, const fs::path& card) {
    // Every {} is replaced, and each search starts again from the front, so the card's path must
    // not contain {} itself or the loop would not end.
    for (std::size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, card.string());
    return text;
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path card = make_card("LOCKED" + std::to_string(run++));
    // The media is listed before the permissions change, since walking into a folder that cannot
    // be listed would throw.
    const std::vector<std::string> media = media_of(card);
    testing::write_file(card / c.file, 40);
    fs::permissions(card / c.blocked, c.mode);
    {
      const testing::PermissionBitsHold held;
      // The case must really be unreadable here, as root too.
      const int opened = ::open((card / c.unreadable).c_str(), O_RDONLY | O_CLOEXEC);
      // The error number is saved at once, because the assertion that follows may make calls that
      // overwrite it.
      const int error = errno;
      ASSERT_LT(opened, 0) << c.unreadable << " is readable";
      ASSERT_EQ(error, EACCES);

      const fs::path into = copies() / ("whole" + std::to_string(run));
      const auto whole = copy_files_to_directory_blocking(&app, media, into.string(), std::nullopt, true);
      ASSERT_FALSE(whole.has_value());
      EXPECT_EQ(whole.error(), filled(c.copy_error, card));
      // The media-only copy gives the card a record, so the refusal below is about what could not
      // be read and not about a missing record.
      ASSERT_TRUE(copy(media, "media" + std::to_string(run)).has_value());
      const std::string refusal = format(card);
      EXPECT_TRUE(refusal.starts_with(filled(c.format_start, card))) << refusal;
    }
    // Access is given back so that the next line can walk the whole card: three media files and
    // the one that was blocked.
    fs::permissions(card / c.blocked, fs::perms::owner_all);
    EXPECT_EQ(media_of(card).size(), 4u) << "nothing erased";
  }
  EXPECT_EQ(disks->actions(), Actions{});

  // The volume's own housekeeping is not the camera's, and is not read: an
  // unreadable lost+found stops neither.
  const fs::path card = make_card("HOUSEKEEPING");
  const std::vector<std::string> media = media_of(card);
  testing::write_file(card / "lost+found/#12", 4);
  fs::permissions(card / "lost+found", fs::perms::owner_write | fs::perms::owner_exec);
  {
    const testing::PermissionBitsHold held;
    const auto whole = copy_files_to_directory_blocking(&app, media, (copies() / "housekeeping").string(),
                                                        std::nullopt, true);
    EXPECT_TRUE(whole.has_value()) << whole.error();
    // Every guard passes: the erase is asked for (the fake's own emptying of
    // the folder could not take lost+found here).
    disks->fail_action("eraseVolume", {DiskUtilityError::Kind::kFailed, "stopped before the erase"});
    EXPECT_EQ(format(card), "diskutil failed: stopped before the erase");
  }
  fs::permissions(card / "lost+found", fs::perms::owner_all);
}

// The counts agree, yet the card holds files the copy never took, or the
// copies no longer hold what it took: nothing may be erased.
TEST_F(CardFormat, RefusesWhenTheCardsFilesOrTheCopiesContentDoNotMatch) {
  // All three clips have the same length but different patterns. Files can then be exchanged
  // without a change in the counts or the byte total, which forces the checks to look at each
  // file.
  const auto equal_clips = [&](const std::string& name) {
    const fs::path card = sandbox.card(name);
    for (int clip = 1; clip <= 3; ++clip) {
      write_patterned_file(card / ("DCIM/100GOPRO/GX01000" + std::to_string(clip) + ".MP4"), 4000, clip);
    }
    return card;
  };
  const auto clip_of = [](const fs::path& card, int clip) {
    return (card / ("DCIM/100GOPRO/GX01000" + std::to_string(clip) + ".MP4")).string();
  };
  const auto not_copied = [](const fs::path& card, const std::string& file) {
    return "Refusing to format " + card.string() + ": " + file +
           " on this volume is not a file Sorvane verified-copied, or it changed since. Re-import the "
           "card in this session before formatting.";
  };
  // The text stops before the checksums, which the test does not work out. This is why the loop
  // below compares only the start of the answer.
  const auto changed_copy = [](const fs::path& card, const std::string& copy) {
    return "Refusing to format " + card.string() + ": its verified copy " + copy +
           " no longer holds what was copied from the card (checksum ";
  };
  struct Case {
    const char* what;
    std::function<std::string(const fs::path& card)> act;  // the refusal, or its start
  };
  const Case cases[] = {
      {"one clip copied three times in place of the other two",
       [&](const fs::path& card) {
         // Three successful copies of one clip must not pass for three clips: the record holds one
         // video of 4000 bytes, against three videos and 12000 bytes on the card.
         EXPECT_TRUE(copy({clip_of(card, 2), clip_of(card, 2), clip_of(card, 2)}, card.filename().string())
                         .has_value());
         // The record holds the card file once, as it was read.
         const auto record = verified_copy_fingerprint(card.string());
         EXPECT_TRUE(record.has_value());
         if (record) {
           EXPECT_EQ(record->copies.size(), 1u);
           const RecordedCopy& only = record->copies.front();
           struct stat facts {};
           EXPECT_EQ(::stat(clip_of(card, 2).c_str(), &facts), 0);
           const std::string bytes = testing::read_file(clip_of(card, 2));
           EXPECT_EQ(only.source, fs::path(clip_of(card, 2)));
           EXPECT_EQ(only.size_bytes, 4000u);
           // The modification time is kept as whole nanoseconds, so the seconds are multiplied by
           // 1'000'000'000 before the remainder is added.
           EXPECT_EQ(only.source_mtime_ns, facts.st_mtim.tv_sec * 1'000'000'000LL + facts.st_mtim.tv_nsec);
           EXPECT_TRUE(XXH128_isEqual(only.hash, XXH3_128bits(bytes.data(), bytes.size())));
         }
         return "Refusing to format " + card.string() +
                ": this volume no longer matches the media Sorvane verified-copied (recorded \"" +
                card.filename().string() + "\" with 1 videos / 0 photos / 4000 bytes; now \"" +
                card.filename().string() +
                "\" with 3 videos / 0 photos / 12000 bytes). A different or modified card may be mounted "
                "at this path, or it holds media Sorvane never copied — format it manually only if you "
                "are certain.";
       }},
      {"a clip swapped for a new one of the same length",
       [&](const fs::path& card) {
         EXPECT_TRUE(copy(media_of(card), card.filename().string()).has_value());
         // One clip goes and another of 4000 bytes comes, so the card still shows 3 videos and
         // 12000 bytes. Only matching each file with a recorded source finds the new one.
         fs::remove(clip_of(card, 3));
         write_patterned_file(card / "DCIM/100GOPRO/GX010009.MP4", 4000, 9);
         return not_copied(card, (card / "DCIM/100GOPRO/GX010009.MP4").string());
       }},
      {"a clip rewritten in place at the same length",
       [&](const fs::path& card) {
         EXPECT_TRUE(copy(media_of(card), card.filename().string()).has_value());
         // The time is set by hand so that it differs from the recorded one for certain, however
         // soon after the copy the rewrite happens.
         const struct timespec later[2] = {{1800000000, 0}, {1800000000, 0}};
         write_patterned_file(clip_of(card, 2), 4000, 7);
         EXPECT_EQ(::utimensat(AT_FDCWD, clip_of(card, 2).c_str(), later, 0), 0);
         return not_copied(card, clip_of(card, 2));
       }},
      {"a copy overwritten with garbage of the same length and time",
       [&](const fs::path& card) {
         const auto copied = copy(media_of(card), card.filename().string());
         // The copies come back in the order of the sorted list, so index 1 is the second clip.
         const std::string garbled = (*copied)[1].path;
         struct stat before {};
         EXPECT_EQ(::stat(garbled.c_str(), &before), 0);
         write_patterned_file(garbled, 4000, 99);
         const struct timespec kept[2] = {before.st_atim, before.st_mtim};
         // With length and time as before, nothing short of reading the copy back can tell that
         // its content is different.
         EXPECT_EQ(::utimensat(AT_FDCWD, garbled.c_str(), kept, 0), 0);
         return changed_copy(card, garbled);
       }},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path card = equal_clips("SAME" + std::to_string(run++));
    const std::string refusal = c.act(card);
    const std::string answer = format(card);
    EXPECT_EQ(answer.substr(0, refusal.size()), refusal) << answer;
    EXPECT_EQ(media_of(card).size(), 3u);
  }
  EXPECT_EQ(disks->actions(), Actions{});
}

// Before the erase every copy is read back, reported like the copy itself.
TEST_F(CardFormat, TheCopiesAreReadBackWithProgressBeforeTheErase) {
  const fs::path card = make_card("CARD");
  ASSERT_TRUE(copy(media_of(card)).has_value());
  // The copy ran without a job id and sent nothing, so all events read below come from the format
  // alone.
  ASSERT_TRUE(app.events().empty());
  ASSERT_TRUE(format_removable_drive_blocking(*disks, card.string(), "CARD", &app).has_value());
  const std::vector<testing::RecordedEvent> events = app.events();
  std::vector<std::uint64_t> completed;  // the file index of each event that ends a file
  for (const testing::RecordedEvent& event : events) {
    EXPECT_EQ(event.name, "media-copy-progress");
    EXPECT_EQ(event.payload["job_id"], "verify:" + card.string());
    EXPECT_EQ(event.payload["total_bytes"], 9300u);
    EXPECT_EQ(event.payload["total_files"], 3u);
    const std::uint64_t index = event.payload["file_index"];
    // Repeated indexes are dropped: 1, 1, 2, 3 becomes 1, 2, 3. A jump from 1 to 3 would leave 1,
    // 3 and fail the comparison.
    if (completed.size() < index) completed.push_back(index);
  }
  EXPECT_EQ(completed, (std::vector<std::uint64_t>{1, 2, 3}));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().payload["copied_bytes"], 9300u);
  EXPECT_EQ(events.back().payload["progress"], 100.0);
  // Copies are read back in the order of the sorted list, so the larger clip comes last.
  EXPECT_EQ(events.back().payload["current_file"], "GX010002.MP4");
  EXPECT_TRUE(fs::is_empty(card));
}

// A removable-media root of "/" would make any folder a card.
TEST_F(CardFormat, AMediaRootOfTheWholeSystemAdmitsNoCard) {
  const fs::path card = make_card("CARD");
  sorvane::testing::ScopedEnv env;
  env.set("SORVANE_VOLUMES_ROOT", "/");
  // The message speaks of /Volumes whatever the root is set to. The card lies below "/" and would
  // pass a plain prefix test, so the refusal has to come from the root itself.
  EXPECT_EQ(eject(card), "Refusing to eject a path outside /Volumes");
  EXPECT_EQ(format(card), "Refusing to format a path outside /Volumes");
  EXPECT_EQ(disks->actions(), Actions{});
}

TEST_F(CardFormat, ABackupFromTheCopiesKeepsTheCardsRecord) {
  const fs::path card = make_card("CARD");
  const auto copied = copy(media_of(card));
  ASSERT_TRUE(copied.has_value());
  // This local hides the fixture's copies() within the test, while copy() still uses the method
  // for its destination.
  std::vector<std::string> copies;
  for (const CopiedMediaFile& file : *copied) copies.push_back(file.path);
  ASSERT_TRUE(copy(copies, "backup").has_value());
  const auto record = verified_copy_fingerprint(card.string());
  ASSERT_TRUE(record.has_value());
  // The backup read from the imports and not from the card, so the record must still point to the
  // first copy.
  EXPECT_EQ(record->copies.front().path, fs::path((*copied)[0].path));
  EXPECT_EQ(format(card), "ok");
}

TEST_F(CardFormat, TheDiskUtilitysFailuresReadAsItsOwn) {
  const fs::path card = make_card("CARD");
  ASSERT_TRUE(copy(media_of(card)).has_value());
  disks->fail_action("eraseVolume", {DiskUtilityError::Kind::kFailed, "Device or resource busy"});
  EXPECT_EQ(format(card), "diskutil failed: Device or resource busy");
  // The record is dropped only once an erase has succeeded, so the user can try again without a
  // new import.
  EXPECT_TRUE(verified_copy_fingerprint(card.string()).has_value()) << "a failed erase keeps the record";
  EXPECT_FALSE(media_of(card).empty());

  // An unmount that fails after the erase is only logged.
  disks = FakeDiskUtility::treating_folders_as_cards();
  // The new fake has no planned erase failure. The record from the first copy is still valid, so
  // the card can be formatted without copying it again.
  disks->fail_action("unmountDisk", {DiskUtilityError::Kind::kFailed, "target is busy"});
  testing::LogCapture log;
  EXPECT_EQ(format(card), "ok");
  const std::vector<std::string> lines = log.lines();
  // The line is searched for among all that were captured, so other messages logged on the way do
  // not matter.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "warning Card formatted but unmount of /dev/CARD failed (eject manually before "
                      "pulling): target is busy"),
            lines.end());

  // A card that was never copied will do here, as ejecting asks for no record. The unreachable
  // kind also reads differently from a failed action: the utility could not be started at all.
  const fs::path other = make_card("OTHER");
  disks->fail_action("unmountDisk", {DiskUtilityError::Kind::kUnreachable, "no system bus"});
  EXPECT_EQ(eject(other), "Failed to start diskutil: no system bus");
}

TEST_F(CardFormat, GuardsOfEjectAndFormat) {
  const fs::path card = make_card("CARD");
  const fs::path outside = sandbox.root() / "outside";
  fs::create_directories(outside / "DCIM");
  testing::write_file(outside / "DCIM/GX01.MP4", 10);
  // The link sits under the volumes root but leads to a folder with a DCIM of its own, so only
  // resolving the path first can tell that it is outside.
  fs::create_directory_symlink(outside, sandbox.volumes() / "LINK");
  const fs::path loose = sandbox.card("LOOSE");  // media at the top, no DCIM
  testing::write_file(loose / "GX01.MP4", 10);
  const fs::path dcim_file = sandbox.card("DCIMFILE");  // DCIM is a file
  testing::write_file(dcim_file / "DCIM", 10);

  const VolumeFacts sd_reader{"/dev/sdb1", "exfat", "X", false, true, true, false, false, true};
  // The variants start as copies of one acceptable card. Those given as a full list depend on the
  // field order of VolumeFacts, so a field added or moved there must be followed here.
  VolumeFacts image = sd_reader, internal = sd_reader, internal_sd = sd_reader, read_only = sd_reader,
              usb_disk = sd_reader;
  image.disk_image = true;
  internal = {"/dev/nvme0n1p2", "ext4", "", true, false, false, false, false, false};
  internal_sd = {"/dev/mmcblk0p1", "exfat", "", true, false, false, false, false, true};
  read_only.read_only = true;
  usb_disk = {"/dev/sdc1", "exfat", "", false, false, true, false, false, false};

  struct Case {
    const char* what;
    fs::path drive;
    std::optional<VolumeFacts> facts;
    std::string eject;
    std::string format;  // the answer once eject's and format's shared checks pass
  };
  const std::string no_card_eject = "Refusing to eject: selected drive does not look like a camera card";
  const std::string no_card_format = "Refusing to format: selected drive does not look like a camera card";
  // Eject and format judge a card's shape differently. Loose media satisfies eject but not format,
  // while a file named DCIM fails eject and gets past format's shape check, stopping only at the
  // missing record. No card here was ever copied, so an answer of no_record means that the guards
  // before it let the drive through.
  const Case cases[] = {
      {"missing", sandbox.card("GONE"), std::nullopt, "Cannot resolve drive path: No such file or directory",
       "Cannot resolve drive path: No such file or directory"},
      {"climbing out", sandbox.volumes() / "../outside", std::nullopt,
       "Refusing to eject a path outside /Volumes", "Refusing to format a path outside /Volumes"},
      {"a link pointing out", sandbox.volumes() / "LINK", std::nullopt,
       "Refusing to eject a path outside /Volumes", "Refusing to format a path outside /Volumes"},
      {"loose media only", loose, std::nullopt, "ok", no_card_format},
      {"DCIM is a file", dcim_file, std::nullopt, no_card_eject, no_record(dcim_file)},
      {"disk image", card, image, "Refusing to eject a disk image", "Refusing to format a disk image"},
      {"internal disk", card, internal, "Refusing to eject an internal drive", "Refusing to format an internal drive"},
      {"internal SD slot", card, internal_sd, "ok", no_record(card)},
      {"read-only card", card, read_only, "ok", "Refusing to format a read-only drive"},
      {"USB disk, not removable media", card, usb_disk, "ok",
       "Refusing to format: selected volume is not a removable camera card"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fake for each half of a case starts with no actions and no facts from the case before.
    // Rows without facts use what the fake assumes for a plain folder.
    disks = FakeDiskUtility::treating_folders_as_cards();
    if (c.facts) disks->set_volume(c.drive, *c.facts);
    EXPECT_EQ(eject(c.drive), c.eject);
    if (c.eject == "ok") {
      // Eject hands over the resolved mount path, whereas the unmount after an erase names the
      // device.
      EXPECT_EQ(disks->actions(), (Actions{{"unmountDisk", fs::canonical(c.drive).string()}}));
    } else {
      EXPECT_EQ(disks->actions(), Actions{});
    }
    disks = FakeDiskUtility::treating_folders_as_cards();
    if (c.facts) disks->set_volume(c.drive, *c.facts);
    EXPECT_EQ(format(c.drive), c.format);
    EXPECT_EQ(disks->actions(), Actions{});
  }
  EXPECT_TRUE(fs::exists(outside / "DCIM/GX01.MP4"));
}

TEST(VolumeLabel, KeepsWhatAnExfatLabelHolds) {
  EXPECT_EQ(sanitize_volume_name("Jump 12/06 (A)!"), "Jump1206A");
  // Twenty letters are cut to 11, the longest label exFAT allows.
  EXPECT_EQ(sanitize_volume_name("ABCDEFGHIJKLMNOPQRST"), "ABCDEFGHIJK");
  // Hyphen and underscore are kept, while the space and the accented letter are dropped and leave
  // nothing behind.
  EXPECT_EQ(sanitize_volume_name("GO-PRO_7 é"), "GO-PRO_7");
  EXPECT_EQ(sanitize_volume_name(""), "SORVANE");
  // Nothing usable remains once the marks are removed, so the default name applies just as it does
  // for an empty one.
  EXPECT_EQ(sanitize_volume_name("!!! ///"), "SORVANE");
}

}  // namespace
}  // namespace sorvane::video
