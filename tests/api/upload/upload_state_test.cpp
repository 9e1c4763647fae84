// The resumable state file: its form, atomic replacement, age, ownership and
// the records it refuses.
#include "api/upload/upload_state.h"
#include "common/json_writer.h"
#include "common/time_format.h"
#include "../../support/temp_folder.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

namespace sorvane::api::upload {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison.
std::string read_text(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// The numbers fit together: 12,000,000 bytes in parts of 5,242,880 make two full parts and a last
// one of 1,514,240, so three in total. Only part 3 is listed as done, since parts need not finish
// in order. The public address stays unset, which the saved text shows as null.
MultipartUploadState sample(std::string created_at) {
  MultipartUploadState state;
  state.customer_id = "1002";
  state.upload_id = "up-1";
  state.key = "videos/1002/a.mp4";
  state.video_path = "/media/render.mp4";
  state.file_size = 12'000'000;
  state.part_size = 5'242'880;
  state.total_parts = 3;
  state.completed_parts = {{3, "etag-3"}};
  state.created_at = std::move(created_at);
  state.owner_nonce = "nonce-a";
  return state;
}

std::string seconds_ago(long long seconds) {
  return common::rfc3339_timestamp(std::chrono::system_clock::now() - std::chrono::seconds(seconds));
}

class UploadStateTest : public ::testing::Test {
 protected:
  fs::path path() {
    auto made = upload_state_path(folder.path() / "app", "1002", "/media/render.mp4");
    EXPECT_TRUE(made);
    return *made;
  }
  sorvane::testing::TempFolder folder;
};

TEST_F(UploadStateTest, SavedRecordReadsBackPrettyAndLeavesNoTemporaryFile) {
  const MultipartUploadState state = sample(seconds_ago(10));
  // Saving returns an error when there is one, so a false result means success.
  ASSERT_FALSE(save_upload_state(path(), state));
  EXPECT_EQ(load_upload_state(path()), state);
  const std::string text = read_text(path());
  EXPECT_THAT(text, HasSubstr("{\n  \"customer_id\": \"1002\",\n  \"upload_id\": \"up-1\""));
  EXPECT_THAT(text, HasSubstr("\"public_url\": null"));
  EXPECT_THAT(text, HasSubstr("\"completed_parts\": [\n    {\n      \"part_number\": 3,\n      \"etag\": \"etag-3\""));
  // Exactly one entry in the folder: the temporary file behind the atomic replacement must be gone
  // after a save.
  EXPECT_EQ(std::distance(fs::directory_iterator(path().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(UploadStateTest, FilesAreKeptPerCustomerAndVideo) {
  const fs::path app = folder.path() / "app";
  const auto video = upload_state_path(app, "1002", "/media/render.mp4");
  const auto reel = upload_state_path(app, "1002", "/media/render_social.mp4");
  ASSERT_TRUE(video && reel);
  EXPECT_NE(*video, *reel);
  EXPECT_EQ(video->parent_path(), app / "uploads");
  EXPECT_TRUE(video->filename().string().starts_with("1002."));
  // The id becomes part of a file name, so ids with path separators, an empty id and one with an
  // embedded NUL are refused. The explicit length 3 keeps the NUL inside the string.
  for (const std::string& id : {std::string("../x"), std::string("/etc/passwd"), std::string(), std::string("a\0b", 3)}) {
    EXPECT_FALSE(upload_state_path(app, id, "/media/render.mp4")) << id;
  }
  EXPECT_EQ(upload_state_path(std::nullopt, "1002", "/v").error().rfind("Failed to get app data dir: ", 0), 0u);
}

TEST_F(UploadStateTest, AgeDecidesStalenessOnlyWhenTheTimeReads) {
  // One fixed "now" for the whole table: ages are whole seconds, so two clock
  // reads a moment apart could fall on either side of a second.
  const auto now = std::chrono::system_clock::now();
  const auto ago = [&](long long seconds) { return common::rfc3339_timestamp(now - std::chrono::seconds(seconds)); };
  // The limit of 25 hours is 90,000 seconds, so 89,999 still loads and 90,000 does not. A date
  // without a time and the word "yesterday" cannot be read as times, and such records load however
  // old they are. The row with an offset does read and is years old, so it is refused. A time one
  // hour ahead has a negative age and loads.
  struct Case {
    std::string created_at;
    bool loads;
  };
  // Stale from exactly 25 hours on.
  for (const Case& c : {Case{ago(89'999), true}, Case{ago(90'000), false}, Case{ago(200'000), false},
                        Case{"2020-01-01", true}, Case{"yesterday", true}, Case{"2020-01-01T10:00:00+05:00", false},
                        Case{ago(-3600), true}}) {
    SCOPED_TRACE(c.created_at);
    ASSERT_FALSE(save_upload_state(path(), sample(c.created_at)));
    EXPECT_EQ(load_upload_state(path(), now).has_value(), c.loads);
    // Ownership ignores age.
    EXPECT_TRUE(owns_upload_slot(path(), "nonce-a"));
    EXPECT_FALSE(owns_upload_slot(path(), "nonce-b"));
  }
  // Offsets and fractions: the same instant to within a fraction is the same whole-second age.
  // Truncated toward zero, in the past and in the future.
  const auto at = std::chrono::sys_days{std::chrono::year{2026} / 3 / 15} + std::chrono::milliseconds(30'500);
  // 09:26:53.120 at +02:00 is 07:26:53.120 UTC. The ages are 59,617.38 and 59,617.5 seconds, and
  // both truncate to 59,617.
  EXPECT_EQ(age_in_seconds("2026-03-14T09:26:53.120+02:00", at), age_in_seconds("2026-03-14T07:26:53Z", at));
  // 30.501 seconds truncate to 30, and the 29.9 seconds of the next line to 29, so neither is
  // rounded to the nearest second.
  EXPECT_EQ(age_in_seconds("2026-03-14T23:59:59.999Z", at), 30);
  EXPECT_EQ(age_in_seconds("2026-03-15T00:00:00.600+00:00", at), 29);
  // The time lies 0.9 seconds ahead. Truncation toward zero gives 0, where rounding down would
  // give -1.
  EXPECT_EQ(age_in_seconds("2026-03-15T00:00:31.400Z", at), 0);
}

TEST_F(UploadStateTest, InvalidRecordsReadAsNoRecord) {
  const std::string valid = common::to_json_value(sample(seconds_ago(5))).dump();
  // Edits the compact JSON of a valid record, so each row is wrong in one place only. The searched
  // text must occur in it: otherwise find() gives npos and replace() throws.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = valid;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  for (const std::string& text :
       {replaced("\"upload_id\":\"up-1\"", "\"upload_id\":\"up-1\",\"upload_id\":\"up-2\""),
        replaced("\"file_size\":12000000", "\"file_size\":-1"), replaced("\"file_size\":12000000", "\"file_size\":5.0"),
        replaced(",\"etag\":\"etag-3\"", ""), replaced("\"key\":\"videos/1002/a.mp4\"", "\"key\":null"),
        std::string("not json"), std::string("\xff\xfe")}) {
    SCOPED_TRACE(text);
    write_text(path(), text);
    EXPECT_FALSE(load_upload_state(path()));
    // A record that cannot be read belongs to nobody, not even to the nonce written in it.
    EXPECT_FALSE(owns_upload_slot(path(), "nonce-a"));
  }
  // Extra keys are ignored; a missing nonce or public address reads empty.
  write_text(path(), replaced("\"owner_nonce\":\"nonce-a\"", "\"extra\":1"));
  ASSERT_TRUE(load_upload_state(path()));
  EXPECT_EQ(load_upload_state(path())->owner_nonce, "");
  // A record without a nonce can be claimed by whichever attempt asks, unlike a missing file,
  // which has no owner.
  EXPECT_TRUE(owns_upload_slot(path(), "anyone"));
}

TEST_F(UploadStateTest, AMissingFileIsNoRecordAndClearingItIsSilent) {
  EXPECT_FALSE(load_upload_state(path()));
  EXPECT_FALSE(owns_upload_slot(path(), "n"));
  // Clearing with no file present must pass without an exception; the second call below then has a
  // file to remove.
  clear_upload_state(path());
  ASSERT_FALSE(save_upload_state(path(), sample(seconds_ago(1))));
  clear_upload_state(path());
  EXPECT_FALSE(fs::exists(path()));
}

}  // namespace
}  // namespace sorvane::api::upload
