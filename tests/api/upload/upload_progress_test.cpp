// The progress registry: entries by trimmed id, the "__global__" mirrors,
// and the clamping rules of every write.
#include "api/upload/upload_progress.h"
#include "common/json_writer.h"

#include <gtest/gtest.h>

#include <limits>

namespace sorvane::api::upload {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// The unset id reads the global mirrors, and the unused name must not fail or differ from it: both
// give zeros, with null for part counts that were not set.
TEST(UploadProgress, UnknownIdsAnswerZerosWithNullPartCounts) {
  for (const std::optional<std::string>& id : {std::optional<std::string>(), std::optional<std::string>("never-used")}) {
    EXPECT_EQ(common::to_json_text(get_upload_progress(id)),
              R"({"bytes_uploaded":0,"bytes_total":0,"percent":0.0,"parts_completed":null,"parts_total":null})");
  }
}

TEST(UploadProgress, IdsAreTrimmedAndBlankIdsNameTheGlobalEntry) {
  // The tracker is a temporary, yet the next line still finds its total: entries live in the
  // registry and not in the tracker.
  UploadProgressTracker(std::optional<std::string>("  job-1\t")).set_total(10);
  EXPECT_EQ(get_upload_progress("job-1").bytes_total, 10u);
  // The last id holds a no-break space, so trimming has to know more than ASCII blanks.
  for (const std::optional<std::string>& id :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \u00a0 ")}) {
    EXPECT_EQ(UploadProgressTracker(id).progress_id(), "__global__");
  }
}

TEST(UploadProgress, WritesClampAsTheTableSays) {
  struct Case {
    const char* name;
    std::function<void(UploadProgressTracker&)> writes;
    UploadProgressInfo expected;
  };
  // Expected values read uploaded, total, percent, completed parts, part total. Without a byte
  // total the percent stays 0. In the take-back row 30 + 20 - 20 leaves 30 of 100, so one failed
  // part does not erase the progress of another.
  const Case cases[] = {
      {"total below uploaded lowers uploaded",
       [](auto& t) { t.set_bytes_uploaded(150); t.set_total(100); }, {100, 100, 100.0, {}, {}}},
      {"add past the total stops at the total",
       [](auto& t) { t.set_total(100); t.add_bytes_uploaded(60); t.add_bytes_uploaded(60); }, {100, 100, 100.0, {}, {}}},
      {"add past 2^64-1 saturates",
       [](auto& t) { t.set_bytes_uploaded(kMax - 1); t.add_bytes_uploaded(5); }, {kMax, 0, 0.0, {}, {}}},
      {"taking back leaves the bytes of other parts",
       [](auto& t) { t.set_total(100); t.add_bytes_uploaded(30); t.add_bytes_uploaded(20); t.remove_bytes_uploaded(20); },
       {30, 100, 30.0, {}, {}}},
      {"taking back stops at zero",
       [](auto& t) { t.set_total(100); t.add_bytes_uploaded(30); t.remove_bytes_uploaded(50); }, {0, 100, 0.0, {}, {}}},
      {"bytes without a total are kept", [](auto& t) { t.set_bytes_uploaded(500); }, {500, 0, 0.0, {}, {}}},
      {"one of three is not rounded",
       [](auto& t) { t.set_total(3); t.set_bytes_uploaded(1); }, {1, 3, 1.0 / 3.0 * 100.0, {}, {}}},
      {"completed parts lowered to the part total",
       [](auto& t) { t.set_parts_total(5); t.set_parts_completed(7); }, {0, 0, 0.0, 5, 5}},
      {"completed parts without a total are kept", [](auto& t) { t.set_parts_completed(7); }, {0, 0, 0.0, 7, {}}},
      {"a part total of 0 clears both counts",
       [](auto& t) { t.set_parts_total(5); t.set_parts_completed(2); t.set_parts_total(0); }, {0, 0, 0.0, {}, {}}},
      {"reset brings back the new entry",
       [](auto& t) { t.set_total(9); t.set_parts_total(2); t.reset(); }, {0, 0, 0.0, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets an id of its own, so no row starts from the values of the row before.
    UploadProgressTracker tracker(std::string("case:") + c.name);
    c.writes(tracker);
    EXPECT_EQ(tracker.info(), c.expected);
  }
  // The percent is written at full double precision, with no rounding for display.
  EXPECT_EQ(common::to_json_text(UploadProgressInfo{1, 3, 1.0 / 3.0 * 100.0, {}, {}}),
            R"({"bytes_uploaded":1,"bytes_total":3,"percent":33.33333333333333,"parts_completed":null,"parts_total":null})");
}

// One binary per case (ctest runs each test alone), so the mirrors start at 0.
TEST(UploadProgress, GlobalAnswersTheLatestWriteOfAnyUploadUntilItHasAnEntry) {
  UploadProgressTracker first("first");
  first.set_parts_total(4);
  first.set_parts_completed(3);
  UploadProgressTracker second("second");
  second.set_total(200);
  second.set_bytes_uploaded(50);
  // The latest write had no part total: part counts are null even though
  // the completed-parts mirror held 3 before.
  EXPECT_EQ(get_upload_progress(std::nullopt), (UploadProgressInfo{50, 200, 25.0, {}, {}}));
  // The mirrors now follow this write: the first upload has no bytes set, so 50 of 200 gives way
  // to 0 of 0, and its part counts return as 2 of 4.
  first.set_parts_completed(2);
  EXPECT_EQ(get_upload_progress(std::nullopt), (UploadProgressInfo{0, 0, 0.0, 2, 4}));

  UploadProgressTracker global(std::nullopt);
  // Once the global id has an entry of its own, that entry answers. The later total of 999 on the
  // second upload must not show through, and the blank id below trims to the same entry.
  global.set_total(10);
  second.set_total(999);
  EXPECT_EQ(get_upload_progress("  "), (UploadProgressInfo{0, 10, 0.0, {}, {}}));
}

}  // namespace
}  // namespace sorvane::api::upload
