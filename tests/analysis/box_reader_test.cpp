// The top-level walk, the moov load, the in-memory child walks and the
// movie/track headers, over byte layouts built box by box.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "analysis/child_boxes.h"
#include "analysis/movie_header.h"
#include "analysis/read_only_file.h"
#include "analysis/top_level_boxes.h"
#include "fixtures/mp4_boxes.h"
#include "temp_file.h"

namespace sorvane::analysis {
namespace {

using fixtures::box;
using fixtures::box64;
using fixtures::ByteVec;
using fixtures::ByteWriter;
using fixtures::concat;
using testing::TempFile;

// The reader is declared after the temporary file, so it is destroyed first and never outlives the
// file it reads from.
struct OpenedFile {
  std::unique_ptr<TempFile> temp;
  ReadOnlyFile file;
  std::uint64_t length;
};

OpenedFile open_bytes(const ByteVec& bytes) {
  auto temp = std::make_unique<TempFile>(bytes);
  auto file = ReadOnlyFile::open(temp->path());
  return {std::move(temp), std::move(*file.value), bytes.size()};
}

// A walk that finds nothing must still succeed: a reported error fails the test here, so nullopt
// in the table below means "no such box" and not a failed read.
std::optional<BoxLocation> find(const ByteVec& bytes, std::string_view type) {
  auto opened = open_bytes(bytes);
  auto found = find_top_level_box(opened.file, opened.length, fourcc(type));
  EXPECT_TRUE(found.ok()) << found.error;
  return found.ok() ? *found.value : std::nullopt;
}

// Just the 8 header bytes, with no payload, so a test can declare a size that the bytes after it
// do not match.
ByteVec raw_header(std::uint32_t size, std::string_view type) {
  ByteWriter w;
  w.u32(size).text(type);
  return w.take();
}

// 12'500 units at 1000 per second, the 12.5 s that the whole-file duration test expects.
const ByteVec kMvhd = fixtures::mvhd_box(1000, 12'500);
const ByteVec kFtyp = box("ftyp", ByteVec{'i', 's', 'o', 'm', 0, 0, 0, 0});

TEST(TopLevelWalk, FindsBoxesAndStopsAtImpossibleSizes) {
  const ByteVec moov = box("moov", kMvhd);
  const ByteVec mdat = box("mdat", ByteVec(100, 0xAB));
  // A size field of 1 means that the real size follows the type as 64 bits. 15 is one less than
  // the 16 bytes such a header takes itself.
  ByteWriter large64;
  large64.u32(1).text("mdat").u64(15);
  // The largest 64-bit value: added to any offset but 0 it would wrap round, so an end computed
  // carelessly could seem to lie inside the file.
  ByteWriter huge64;
  huge64.u32(1).text("mdat").u64(~0ULL);

  struct Case {
    const char* name;
    ByteVec bytes;
    std::optional<BoxLocation> moov;
  };
  // A location is the box's offset, its whole size with header, and the header's length. In the
  // first case ftyp takes 16 bytes and mdat 108, so moov is expected at 124. Most refused cases
  // put an intact moov right after the bad header: finding it would mean that the walk had guessed
  // its way past a size it cannot follow.
  const Case cases[] = {
      {"moov after mdat", concat({kFtyp, mdat, moov}),
       BoxLocation{kFtyp.size() + mdat.size(), moov.size(), 8}},
      {"moov before mdat", concat({kFtyp, moov, mdat}), BoxLocation{kFtyp.size(), moov.size(), 8}},
      {"64-bit moov", concat({kFtyp, box64("moov", kMvhd)}),
       BoxLocation{kFtyp.size(), 16 + kMvhd.size(), 16}},
      {"first box size 0", concat({raw_header(0, "ftyp"), moov}), std::nullopt},
      {"first box size 7", concat({raw_header(7, "ftyp"), moov}), std::nullopt},
      {"64-bit size below 16", concat({large64.data(), moov}), std::nullopt},
      {"64-bit size past 2^64", concat({huge64.data(), moov}), std::nullopt},
      {"box running past the end", concat({raw_header(500, "mdat"), moov}), std::nullopt},
      {"moov cut short", concat({kFtyp, ByteVec(moov.begin(), moov.end() - 1)}), std::nullopt},
      {"only a partial header left", concat({kFtyp, ByteVec{0, 0, 0}}), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find(c.bytes, "moov"), c.moov) << c.name;
  }
}

TEST(MoovLoad, PayloadStartsWithFirstChildInBothHeaderForms) {
  const ByteVec trak = box("trak", box("tkhd", ByteVec(20, 0)));
  const ByteVec payload = concat({kMvhd, trak});
  // The payload begins 8 bytes into the first form and 16 into the second. Taking one for the
  // other would shift the result by 8 bytes, which the comparison with the whole payload shows.
  for (const ByteVec& moov : {box("moov", payload), box64("moov", payload)}) {
    auto opened = open_bytes(concat({kFtyp, box("mdat", ByteVec(64, 1)), moov}));
    auto loaded = find_and_read_box(opened.file, opened.length);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, payload);
  }
}

TEST(MoovLoad, RefusesPayloadAboveTheCapButTakesExactlyTheCap) {
  // Sparse files: only the header is written, the rest reads as zeros.
  for (std::uint64_t payload : {kMaxMoovPayloadBytes, kMaxMoovPayloadBytes + 1}) {
    // The declared size counts its own 8 header bytes and is narrowed to 32 bits, so the cap plus
    // 9 has to fit in them for this test to hold.
    TempFile temp(raw_header(static_cast<std::uint32_t>(8 + payload), "moov"));
    // The file must end exactly where the box does. Any shorter, and the box would be refused for
    // running past the end instead of for its size.
    std::filesystem::resize_file(temp.path(), 8 + payload);
    auto file = ReadOnlyFile::open(temp.path());
    auto loaded = find_and_read_box(*file.value, 8 + payload);
    EXPECT_EQ(loaded.has_value(), payload == kMaxMoovPayloadBytes) << payload;
    if (loaded) {
      EXPECT_EQ(loaded->size(), payload);
    }
  }
}

TEST(ReadExactAt, ReadsInsideAndFailsPastTheEnd) {
  auto opened = open_bytes(ByteVec{1, 2, 3, 4, 5});
  auto inside = read_exact_at(opened.file, 1, 3);
  ASSERT_TRUE(inside.ok());
  EXPECT_EQ(*inside.value, (ByteVec{2, 3, 4}));
  // Four bytes from offset 3 would need seven and the file has five: the two that are there must
  // not come back as a short success.
  auto past = read_exact_at(opened.file, 3, 4);
  EXPECT_FALSE(past.ok());
  EXPECT_FALSE(past.error.empty());
}

TEST(OpenFile, MissingFileGivesThePlatformText) {
  auto file = ReadOnlyFile::open("/nonexistent/sorvane/clip.mp4");
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(file.error, "No such file or directory");
  // The duration reader folds the same failure into nullopt, without a text.
  EXPECT_EQ(read_mvhd_duration_seconds("/nonexistent/sorvane/clip.mp4"), std::nullopt);
}

TEST(ChildWalk, StopsAtSize1AtUndersizedAndAtOverrunningBoxes) {
  const ByteVec a = box("aaaa", ByteVec{1, 2});
  const ByteVec b = box("bbbb", ByteVec{3});
  const ByteVec all = concat({a, b});
  // The boxes take 10 and 9 bytes, so the second starts at 10 and ends at 19. `end` is exclusive
  // and counts from the start of the buffer, not of the box.
  auto boxes = each_child_box(all, 0, all.size());
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].fourcc, fourcc("aaaa"));
  EXPECT_EQ(boxes[0].payload_start, 8u);
  EXPECT_EQ(boxes[0].end, a.size());
  EXPECT_EQ(boxes[1].end, all.size());

  ByteWriter size1;
  // The 64-bit size given here, 16, is a valid one. The child walk still stops at it, unlike the
  // top-level walk, so only "aaaa" is counted.
  size1.u32(1).text("bbbb").u64(16).u64(0);
  EXPECT_EQ(each_child_box(concat({a, size1.data(), b}), 0, a.size() + 16 + b.size()).size(), 1u);
  // A size of 4 is less than the header itself; following it would land in the middle of that
  // header.
  EXPECT_EQ(each_child_box(concat({a, raw_header(4, "bbbb"), b}), 0, a.size() + 8 + b.size()).size(), 1u);
  // The range end cuts the second box short.
  EXPECT_EQ(each_child_box(all, 0, all.size() - 1).size(), 1u);

  auto found = find_inner_box(all, fourcc("bbbb"));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(ByteVec(found->begin(), found->end()), ByteVec{3});
  EXPECT_FALSE(find_inner_box(all, fourcc("cccc")).has_value());
  // The range covers the payload alone: "co64" starts at 10, so its two bytes lie from 18 up to
  // 20. Without such a box the answer is nullopt, as the last check shows.
  const ByteVec with_co64 = concat({a, box("co64", ByteVec{9, 9})});
  EXPECT_EQ(child_box_range(with_co64, 0, with_co64.size()),
            (std::pair<std::size_t, std::size_t>{a.size() + 8, with_co64.size()}));
  EXPECT_EQ(child_box_range(all, 0, all.size()), std::nullopt);
}

// Version 0 fills 20 bytes (4 + 8 + 4 + 4) and version 1 fills 32 (4 + 16 + 4 + 8), as its times
// and duration are 64 bits wide. The resize then cuts or pads to `length`, so one byte less takes
// the last byte of the duration.
ByteVec mvhd_payload(std::uint8_t version, std::size_t length, std::uint32_t timescale,
                     std::uint64_t duration) {
  ByteWriter w;
  w.u8(version).zeros(3);
  if (version == 1) {
    w.zeros(16).u32(timescale).u64(duration);
  } else {
    w.zeros(8).u32(timescale).u32(static_cast<std::uint32_t>(duration));
  }
  ByteVec bytes = w.take();
  bytes.resize(length);
  return bytes;
}

TEST(MovieDuration, ReadsBothVersionsAndRefusesShortOrZeroFields) {
  struct Case {
    const char* name;
    ByteVec payload;
    std::optional<double> seconds;
  };
  // 37'380 / 600 is 62.3 s. The version 1 duration of 5'000'000'000 does not fit in 32 bits, so
  // reading only half of the field would give a wrong number. A zero timescale must be refused
  // before the division, and a zero duration counts as unknown, not as 0 s.
  const Case cases[] = {
      {"v0", mvhd_payload(0, 20, 600, 37'380), 62.3},
      {"v0 19 bytes", mvhd_payload(0, 19, 600, 37'380), std::nullopt},
      {"v1", mvhd_payload(1, 32, 1000, 5'000'000'000ULL), 5'000'000.0},
      {"v1 31 bytes", mvhd_payload(1, 31, 1000, 2000), std::nullopt},
      {"timescale 0", mvhd_payload(0, 20, 0, 2000), std::nullopt},
      {"duration 0", mvhd_payload(1, 32, 1000, 0), std::nullopt},
      {"empty", ByteVec{}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(mvhd_duration_seconds(c.payload), c.seconds) << c.name;
}

TEST(MovieDuration, ReadsTheFileThroughMoov) {
  // moov comes last and with a 64-bit header, so the reader has to step over mdat and skip 16
  // bytes to reach mvhd.
  TempFile temp(concat({kFtyp, box("mdat", ByteVec(10, 0)), box64("moov", kMvhd)}));
  EXPECT_EQ(read_mvhd_duration_seconds(temp.path()), 12.5);
  TempFile no_moov(concat({kFtyp, box("mdat", ByteVec(10, 0))}));
  EXPECT_EQ(read_mvhd_duration_seconds(no_moov.path()), std::nullopt);
}

TEST(TrackHeader, IdentifierByVersionAndLength) {
  // Writes 7 as a big-endian number at bytes 12 to 15 and 9 at bytes 20 to 23, as far as the
  // length allows. The two differ so that reading at the other version's offset shows.
  auto payload = [](std::uint8_t version, std::size_t length) {
    ByteVec bytes(length, 0);
    if (length > 0) bytes[0] = version;
    for (std::size_t i = 12; i < 16 && i < length; ++i) bytes[i] = i == 15 ? 7 : 0;
    for (std::size_t i = 20; i < 24 && i < length; ++i) bytes[i] = i == 23 ? 9 : 0;
    return bytes;
  };
  // 16 and 24 are the shortest payloads that hold the whole identifier; one byte less gives 0,
  // which stands for "none".
  EXPECT_EQ(tkhd_track_id(payload(0, 16)), 7u);
  EXPECT_EQ(tkhd_track_id(payload(0, 15)), 0u);
  EXPECT_EQ(tkhd_track_id(payload(1, 24)), 9u);
  EXPECT_EQ(tkhd_track_id(payload(1, 23)), 0u);
  EXPECT_EQ(tkhd_track_id(ByteVec{}), 0u);
}

}  // namespace
}  // namespace sorvane::analysis
