/*
 * Checks how a log is turned into the excerpt that goes into a support bundle: each line masked, a
 * bounded set of lines picked, and the result put under a header that states both counts. The mask
 * cases run line by line, the selection cases on logs held in memory, and the fixture cases on
 * real files in a temporary folder. The in-memory result serves as the reference for reading from
 * a file. Expected texts are spelled out in full, so a change of wording, limit or masking rule
 * shows up here.
 */
#include "shell/support_log_excerpt.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../support/scoped_env.h"
#include "../support/temp_folder.h"
#include "shell/support_bundle.h"
#include "shell/support_log_masks.h"

namespace sorvane::shell {
namespace {

// Lies outside /home and /Users on purpose, so a match on it can only come from the home folder
// passed in and not from the general user folder rules.
const std::optional<std::string> kHome = std::string("/srv/op-home");

struct MaskCase {
  const char* name;
  std::string line;
  std::string masked;
};

TEST(SupportLogMasks, MasksSecretsAndPersonalData) {
  // Several cases pin where a match stops: at a space (a Unicode one too), a quote or a comma.
  // Others pin what must stay as it is, such as /data/home/op, where /home is not the start of the
  // path.
  const std::vector<MaskCase> cases = {
      {"bearer token only", "Authorization: Bearer abc.def-123 sent to service",
       "Authorization: Bearer [REDACTED] sent to service"},
      {"bearer at end of line", "header Bearer ", "header Bearer [REDACTED]"},
      {"bearer token up to a quote", R"({"Authorization":"Bearer xyz"})",
       R"({"Authorization":"Bearer [REDACTED]"})"},
      {"two bearer tokens", "Bearer aaa and Bearer bbb", "Bearer [REDACTED] and Bearer [REDACTED]"},
      {"bearer token ends at unicode space", "Bearer tok\u00a0rest", "Bearer [REDACTED]\u00a0rest"},
      {"lower-case bearer untouched", "bearer abc", "bearer abc"},
      {"e-mail", "Created customer jo.doe+dz@mail.example.com ok", "Created customer [EMAIL] ok"},
      {"e-mail needs a two-letter domain end", "user@host.c", "user@host.c"},
      {"macOS user folder", "Reading /Users/op/Movies/clip.mp4", "Reading ~/Movies/clip.mp4"},
      {"Linux user folder", "Reading /home/op/Videos/clip.mp4", "Reading ~/Videos/clip.mp4"},
      {"Linux user folders after = and quotes", "a=/home/op/x \"/home/al\"", "a=~/x \"~\""},
      {"folder named home inside a path", "Wrote /data/home/op/a.mp4", "Wrote /data/home/op/a.mp4"},
      {"user folder ends at a quote", "path '/home/op' done", "path '~' done"},
      {"home folder outside /home", "Wrote /srv/op-home/renders/a.mp4", "Wrote ~/renders/a.mp4"},
      {"home folder holding /home/", "Wrote /srv/op-home/home/a.mp4", "Wrote ~/home/a.mp4"},
      {"presigned URL query", "PUT https://store.example/v/a.mp4?X-Amz-Signature=abc&X-Amz-Credential=k ok",
       "PUT https://store.example/v/a.mp4?[REDACTED] ok"},
      {"URL without query untouched", "GET https://api.example/api/customers done",
       "GET https://api.example/api/customers done"},
      {"authToken in JSON", R"(args {"authToken":"tok123","jumpDate":"2026-01-01"})",
       R"(args {"authToken":"[REDACTED]","jumpDate":"2026-01-01"})"},
      {"token as key=value", "retry with token=abc123, attempt 2", "retry with token=[REDACTED], attempt 2"},
      {"token as key: value", "harness token: s3cr3t", "harness token: [REDACTED]"},
      {"word token without a value", "token expired", "token expired"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mask_support_line(c.line, kHome), c.masked) << c.name;
  }
}

// A home of "/" would match the start of every absolute path, so it must count as no home at all.
// The general rule still applies then: /home/op/y becomes ~/y while /srv/x stays.
TEST(SupportLogMasks, UnknownOrRootHomeOnlySkipsTheHomeRule) {
  EXPECT_EQ(mask_support_line("/srv/op-home/x", std::nullopt), "/srv/op-home/x");
  EXPECT_EQ(mask_support_line("/srv/x /home/op/y", std::string("/")), "/srv/x ~/y");
}

// Numbers start at 0 and every line ends in a line feed, so a count of 3 gives text 0, text 1 and
// text 2.
std::string numbered_lines(int count, const std::string& text) {
  std::string log;
  for (int i = 0; i < count; ++i) log += text + " " + std::to_string(i) + "\n";
  return log;
}

// Begins with the space after the counts and ends with the line feed before the first selected
// line. Comparisons with the header line alone cut that last character off.
const std::string kHeaderTail =
    " Includes recent context plus warnings/errors and workflow events.\n";

TEST(SupportLogExcerpt, SelectsRecentAndRelevantLines) {
  struct Case {
    const char* name;
    std::string log;
    std::string excerpt;
  };
  const std::string old_plain = numbered_lines(1, "idle");  // outside the window below
  // With exactly 140 recent lines, a single line before them already falls outside the window: 141
  // lines are read and 140 selected. Three older keyword lines raise this to 144 and 143.
  const std::string filler = numbered_lines(140, "tick");  // fills the recent window
  // An excerpt has no line feed at its end, which is why the expected texts drop the last
  // character of the filler.
  const std::vector<Case> cases = {
      {"empty log", "", "(Log file is empty)"},
      {"one line feed", "\n", "Support log excerpt: no relevant lines found in the last 1 line(s)."},
      {"blank and noise lines dropped", "  \t\nfilmstrip cache hit a\nACCL: using scal=3\n",
       "Support log excerpt: no relevant lines found in the last 3 line(s)."},
      {"CRLF endings", "one\r\ntwo\r\n",
       "Support log excerpt: 2 selected line(s) from the last 2 line(s)." + kHeaderTail + "one\ntwo"},
      {"last line without line feed", "one\ntwo",
       "Support log excerpt: 2 selected line(s) from the last 2 line(s)." + kHeaderTail + "one\ntwo"},
      {"old plain line dropped", old_plain + filler,
       "Support log excerpt: 140 selected line(s) from the last 141 line(s)." + kHeaderTail +
           filler.substr(0, filler.size() - 1)},
      {"old keyword lines kept, masked, not lower-cased",
       "2026-01-01T00:00:00.000000Z  WARN sorvane_desktop_lib: slow\n"
       "x sorvane_desktop_lib::render: Done\n"
       "mailed a@b.org\n" + old_plain + filler,
       "Support log excerpt: 143 selected line(s) from the last 144 line(s)." + kHeaderTail +
           "2026-01-01T00:00:00.000000Z  WARN sorvane_desktop_lib: slow\n"
           "x sorvane_desktop_lib::render: Done\n"
           "mailed [EMAIL]\n" + filler.substr(0, filler.size() - 1)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(support_log_excerpt(c.log, kHome), c.excerpt) << c.name;
  }
}

// The first line of the excerpt and how many lines follow it.
std::pair<std::string, std::size_t> header_and_count(const std::string& excerpt) {
  const auto feed = excerpt.find('\n');
  // Without a line feed the text is a single message with nothing after it. Otherwise the header
  // is one of the counted lines and is taken off: 361 lines mean 360 selected.
  return {excerpt.substr(0, feed), feed == std::string::npos ? 0 : count_lines(excerpt) - 1};
}

TEST(SupportLogExcerpt, BoundsLinesReadAndLinesKept) {
  const auto few = header_and_count(support_log_excerpt(numbered_lines(100, "tick"), kHome));
  EXPECT_EQ(few.first, "Support log excerpt: 100 selected line(s) from the last 100 line(s)." + kHeaderTail.substr(0, kHeaderTail.size() - 1));
  EXPECT_EQ(few.second, 100u);

  // Every line here is relevant, so both limits show: of 5000 lines the last 1200 are read, and of
  // those the last 360 are kept.
  const auto many = header_and_count(support_log_excerpt(numbered_lines(5000, "upload step"), kHome));
  EXPECT_EQ(many.first, "Support log excerpt: 360 selected line(s) from the last 1200 line(s)." + kHeaderTail.substr(0, kHeaderTail.size() - 1));
  EXPECT_EQ(many.second, 360u);

  // 400 lines fit within the 1200 read, so only the limit on kept lines applies, and it drops the
  // oldest.
  const std::string excerpt = support_log_excerpt(numbered_lines(400, "render"), kHome);
  EXPECT_EQ(header_and_count(excerpt).first,
            "Support log excerpt: 360 selected line(s) from the last 400 line(s)." + kHeaderTail.substr(0, kHeaderTail.size() - 1));
  EXPECT_NE(excerpt.find("\nrender 40\n"), std::string::npos);  // the last 360 are 40..399
  EXPECT_EQ(excerpt.find("\nrender 39\n"), std::string::npos);
  EXPECT_TRUE(excerpt.ends_with("\nrender 399"));
}

class SupportLogFile : public ::testing::Test {
 protected:
  std::filesystem::path write_log(const std::string& bytes) {
    const auto file = folder.path() / "sorvane.log";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a caller reads it. Binary mode keeps them exactly as given, and a second call
    // replaces the earlier log.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }
  testing::TempFolder folder;
};

TEST_F(SupportLogFile, MissingOrUnreadableLogGivesTheNoLogText) {
  EXPECT_EQ(support_log_excerpt_of_file(folder.path() / "missing.log", kHome), "(No log file found)");
  // The folder itself exists but cannot be read as a file.
  EXPECT_EQ(support_log_excerpt_of_file(folder.path(), kHome), "(No log file found)");
  // A path that goes through a regular file fails differently from a missing name, yet must give
  // the same text.
  const auto under_file = write_log("x") / "sorvane.log";
  EXPECT_EQ(support_log_excerpt_of_file(under_file, kHome), "(No log file found)");
}

TEST_F(SupportLogFile, InvalidByteNearTheEndKeepsTheExcerpt) {
  // A character cut short while the log was being appended.
  const auto file = write_log(numbered_lines(3, "render ok") + "render half \xC3");
  // 0xC3 opens a two-byte UTF-8 character whose second byte never came. Only that byte is
  // replaced, and the unfinished line still counts as the fourth.
  EXPECT_EQ(support_log_excerpt_of_file(file, kHome),
            "Support log excerpt: 4 selected line(s) from the last 4 line(s)." + kHeaderTail +
                "render ok 0\nrender ok 1\nrender ok 2\nrender half \uFFFD");
}

TEST_F(SupportLogFile, LargeLogIsReadFromItsEnd) {
  // Longer than one read chunk, with lines of many lengths.
  std::string log;
  // The run of x goes from 0 to 96 characters, so chunk borders fall at changing places within
  // lines. The whole log comes to about 364 kB.
  for (int i = 0; i < 6000; ++i) log += "upload " + std::string(i % 97, 'x') + " " + std::to_string(i) + "\n";
  // The third text is cut to 1173 lines, two of them blank. That is below the 1200 limit, so
  // reading has to go back to the very first byte to get the count right.
  for (const std::string& text : {log, log + "upload unfinished", "\n\n" + log.substr(0, 70000)}) {
    EXPECT_EQ(support_log_excerpt_of_file(write_log(text), kHome), support_log_excerpt(text, kHome));
  }
  EXPECT_EQ(support_log_excerpt_of_file(write_log("\n"), kHome),
            "Support log excerpt: no relevant lines found in the last 1 line(s).");
  EXPECT_EQ(support_log_excerpt_of_file(write_log(""), kHome), "(Log file is empty)");
}

TEST_F(SupportLogFile, ReadsThisUsersLogAndMasksTheHomeFolder) {
  testing::ScopedEnv env;
  // Both variables must be set before the call, which takes no arguments and finds the log and the
  // home folder through them.
  env.set("XDG_DATA_HOME", (folder.path() / "data").string());
  env.set("HOME", (folder.path() / "op").string());
  const auto log = folder.path() / "data" / "com.sorvane.desktop" / "logs" / "sorvane.log";
  std::filesystem::create_directories(log.parent_path());
  std::ofstream(log) << "Saved " << (folder.path() / "op" / "renders" / "a.mp4").string() << "\n";
  EXPECT_EQ(get_sanitized_support_log_excerpt(),
            "Support log excerpt: 1 selected line(s) from the last 1 line(s)." + kHeaderTail + "Saved ~/renders/a.mp4");
}

TEST(TailChars, CountsUnicodeScalarValues) {
  EXPECT_EQ(tail_chars("abcdef", 2), "ef");
  EXPECT_EQ(tail_chars("abcdef", 10), "abcdef");
  EXPECT_EQ(tail_chars("abcdef", 0), "");
  // The four characters take 1, 2, 4 and 1 bytes. Counting bytes would cut the emoji apart;
  // counting characters keeps the last three whole.
  EXPECT_EQ(tail_chars("a\u00e9\U0001F600z", 3), "\u00e9\U0001F600z");
}

TEST(SupportBundle, CarriesVersionExcerptLineCountAndSystem) {
  const auto bundle = support_bundle("(No log file found)");
  const std::string os = bundle["os"].get<std::string>();
  // Keys come out in alphabetical order. The system text differs between machines, so it is taken
  // from the bundle itself, and the raw string needs the delimiter j because the log text contains
  // a bracket followed by a quote.
  EXPECT_EQ(bundle.dump(), R"j({"app_version":"1.6.0","log_lines":1,"logs":"(No log file found)","os":")j" + os + "\"}");
  EXPECT_TRUE(os.starts_with("Linux ")) << os;
  EXPECT_EQ(count_lines(""), 0u);
  // A final line feed ends the last line and does not start another, so both forms count two.
  EXPECT_EQ(count_lines("a\nb\n"), 2u);
  EXPECT_EQ(count_lines("a\nb"), 2u);
}

}  // namespace
}  // namespace sorvane::shell
