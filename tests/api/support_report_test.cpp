/*
 * Follows a support report from picked screenshots and log excerpt to its outcome: sent,
 * saved_locally or failed. The fixture points HOME and the XDG variables into a temporary folder,
 * so the code under test finds its picture folders, logs and saved reports there. Tests call send
 * or the screenshot readers, then look at the request body, the log text and the disk. A server
 * error leads to a local copy, a refusal does not, and a failed save is reported together with the
 * network error. The last test holds the check before sending to the same rules as the reader.
 */
#include "api/support_report.h"
#include "customer_service_fixture.h"
#include "../support/scoped_env.h"
#include "../support/temp_folder.h"
#include "platform/os_version.h"

#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

namespace sorvane::api::testing {
namespace {

namespace fs = std::filesystem;

// The signature alone makes this a PNG to the code under test, so no real image data is needed. It
// is 18 bytes long, which the size tests subtract to reach an exact total.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "png pixels";

// Makes missing parent folders, so tests can name deep paths directly. The stream closes on
// return, so the bytes are on file before the code under test reads them.
void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, so a missing report shows up as a failed
// text comparison.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ScreenshotTypes, RecognisedByTheirFirstBytes) {
  // Strings with zero bytes need an explicit length, or they would end at the first zero. "\x18"
  // stands apart from "ftyp" because the hex escape would otherwise take in the f. A container's
  // name is not enough: RIFF needs WEBP after its size field, and ftyp needs a HEIC brand, so WAVE
  // and isom are refused.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {kPng, "image/png"},
      {std::string("\x89PNG\r\n\x1A", 7), std::nullopt},
      {"\xFF\xD8\xFF", "image/jpeg"},
      {"GIF87a", "image/gif"},
      {"GIF89a...", "image/gif"},
      {"GIF88a", std::nullopt},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), "image/webp"},
      {std::string("RIFF\x10\0\0\0WAVE", 12), std::nullopt},
      {std::string("\0\0\0\x18" "ftypheic", 12), "image/heic"},
      {std::string("\0\0\0\x18" "ftypmif1", 12), "image/heic"},
      {std::string("\0\0\0\x18" "ftypisom", 12), std::nullopt},
      {"just some text, not an image", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [head, type] : cases) EXPECT_EQ(sniff_image_type(head), type) << head;
}

// A home of the test's own, with Pictures, Desktop and Downloads, its own
// private temporary folder and its own per-user data folder.
class SupportReports : public ServiceClientTest {
 protected:
  void SetUp() override {
    ServiceClientTest::SetUp();
    env.set("HOME", home.path().string());
    // Unset so that no folder settings of the real user are read; the picture folders then have
    // their default names under the test's home.
    env.set("XDG_CONFIG_HOME", std::nullopt);
    env.set("XDG_DATA_HOME", (home.path() / "data").string());
    env.set("XDG_RUNTIME_DIR", (home.path() / "run").string());
    // The XDG rules want the runtime folder to exist and be open to its owner alone, hence the
    // mode set next.
    fs::create_directories(home.path() / "run");
    ::chmod((home.path() / "run").c_str(), 0700);
    for (const char* name : {"Pictures", "Desktop", "Downloads"}) fs::create_directories(home.path() / name);
  }

  // Tests also use the absence of this folder as proof that no report was saved.
  fs::path reports_folder() const { return home.path() / "data" / "com.sorvane.desktop" / "support_reports"; }

  // The description and the name Mia are fixed because expected bodies and report texts below
  // spell them out. No customer is given, which exercises the null and "none" forms.
  SupportReportResult send(const std::optional<std::vector<std::string>>& shots = std::nullopt,
                           bool include_logs = false) {
    return send_support_report(api(), "Card reader froze", include_logs, std::string("Mia"), std::nullopt, token,
                               shots);
  }

  // The recorded request keeps its body as text, so it is parsed a second time here. With no
  // request the result is null JSON, on which the callers' checks fail.
  Json last_sent_body() {
    const auto sent = received("/api/support_reports");
    return sent.empty() ? Json() : Json::parse(sent.back()["body"].get<std::string>());
  }

  sorvane::testing::TempFolder home;
  // Holds files that no approved folder contains, for the refusal cases.
  sorvane::testing::TempFolder outside;
  // Declared last and so destroyed first: the variables stop pointing into the folders before
  // those are removed.
  sorvane::testing::ScopedEnv env;
};

TEST_F(SupportReports, SentReportBodyAndResult) {
  const SupportReportResult result = send();
  // The exact text shows that path and error are left out of a sent result, not written as null.
  EXPECT_EQ(result.to_json().dump(), R"({"status":"sent"})");
  const auto sent = received("/api/support_reports");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(header(sent[0], "Authorization"), "Bearer " + token);
  // Missing texts are sent as null, but missing screenshots as an empty array. Comparing the whole
  // string also fixes the key order and rules out extra fields.
  EXPECT_EQ(sent[0]["body"].get<std::string>(),
            R"({"app_version":"1.6.0","customer_name":null,"description":"Card reader froze",)"
            R"("include_logs_tail":null,"platform":")" +
                platform::os_name_and_version() + R"(","reporter_name":"Mia","screenshots":[]})");
  EXPECT_NE(log_text().find("info Support report relayed to the team via API"), std::string::npos);
  EXPECT_FALSE(fs::exists(reports_folder()));
}

TEST_F(SupportReports, LogTailIsTheSanitizedExcerpt) {
  // Placed where the app keeps its log under the data folder. The line holds an address on
  // purpose, to see it removed.
  write_file(home.path() / "data" / "com.sorvane.desktop" / "logs" / "sorvane.log",
             "2026-06-14T09:30:05Z ERROR sorvane_desktop_lib::api: copy failed for ops@dz.example\n");
  ASSERT_EQ(send(std::nullopt, true).status, "sent");
  const Json body = last_sent_body();
  ASSERT_TRUE(body["include_logs_tail"].is_string()) << body.dump();
  const std::string tail = body["include_logs_tail"].get<std::string>();
  // Both checks are needed: an empty excerpt would pass the second one alone.
  EXPECT_NE(tail.find("copy failed for"), std::string::npos) << tail;
  EXPECT_EQ(tail.find("ops@dz.example"), std::string::npos) << tail;
}

TEST_F(SupportReports, ScreenshotsAreConfinedCheckedAndCapped) {
  const fs::path pictures = home.path() / "Pictures";
  // PNG bytes under a .jpg name: the type reported below must come from the content.
  write_file(pictures / "really-png.jpg", kPng);
  write_file(pictures / "notes.png", "plain text");
  write_file(pictures / "empty.png", "");
  // One byte over the limit: 8 * 1024 * 1024 is 8,388,608 and this file has 8,388,609.
  write_file(pictures / "huge.png", kPng + std::string(8 * 1024 * 1024 + 1 - kPng.size(), 'x'));
  write_file(outside.path() / "secret.png", kPng);
  // Lies in an approved folder but leads out of it, so checking the link's own path would let it
  // through.
  fs::create_symlink(outside.path() / "secret.png", pictures / "link-out.png");
  write_file(home.path() / "Desktop" / "desk.gif", "GIF89a desk");
  fs::create_symlink(home.path() / "Desktop" / "desk.gif", home.path() / "Downloads" / "alias.png");
  // Desktop2 starts with the same letters as Desktop. Comparing paths as plain strings would
  // accept it; folder names have to match whole.
  write_file(home.path() / "Desktop2" / "near.png", kPng);

  // The fifth path is acceptable by itself, as the next list shows. Its absence here proves that
  // the limit counts the paths given, not the screenshots accepted: three refusals do not make
  // room for it.
  const std::vector<std::string> roots_only = {(pictures / "really-png.jpg").string(),
                                               (pictures / "notes.png").string(),
                                               (pictures / "empty.png").string(),
                                               (pictures / "huge.png").string(),
                                               (home.path() / "Downloads" / "alias.png").string()};
  auto found = read_support_screenshots(roots_only);
  ASSERT_EQ(found.size(), 1u) << "only the first four paths are looked at";
  EXPECT_EQ(found[0].filename, "really-png.jpg");
  EXPECT_EQ(found[0].content_type, "image/png");

  const std::vector<std::string> mixed = {(outside.path() / "secret.png").string(),
                                          (pictures / "link-out.png").string(),
                                          (home.path() / "Desktop2" / "near.png").string(),
                                          (home.path() / "Downloads" / "alias.png").string()};
  found = read_support_screenshots(mixed);
  ASSERT_EQ(found.size(), 1u);
  // Read where the link leads, and named after it.
  EXPECT_EQ(found[0].filename, "desk.gif");
  EXPECT_EQ(found[0].content_type, "image/gif");
  // Decodes to "GIF89a desk", the content of the link's target.
  EXPECT_EQ(found[0].content_base64, "R0lGODlhIGRlc2s=");

  const std::string log = log_text();
  // Refusals for place name the resolved path, so secret.png and the link to it give the same
  // line. canonical is applied here as well, because the temporary folder's own path may contain a
  // link. The line end added in the search makes sure the path is logged whole.
  for (const std::string& line :
       {"warning Support screenshot refused (not a recognized image): " + (pictures / "notes.png").string(),
        "warning Support screenshot skipped (empty or over 8 MB): " + (pictures / "empty.png").string(),
        "warning Support screenshot skipped (empty or over 8 MB): " + (pictures / "huge.png").string(),
        "warning Support screenshot refused (outside approved directories): " +
            fs::canonical(outside.path() / "secret.png").string()}) {
    EXPECT_NE(log.find(line + "\n"), std::string::npos) << line << "\n--\n" << log;
  }

  // An accepted screenshot goes in the report.
  const SupportReportResult result = send(std::vector<std::string>{(pictures / "really-png.jpg").string()});
  EXPECT_EQ(result.status, "sent");
  const Json shots = last_sent_body()["screenshots"];
  ASSERT_EQ(shots.size(), 1u);
  // 18 bytes encode to 24 characters without padding.
  EXPECT_EQ(shots[0].dump(),
            R"({"content_base64":"iVBORw0KGgpwbmcgcGl4ZWxz","content_type":"image/png","filename":"really-png.jpg"})");
}

TEST_F(SupportReports, ScreenshotFoldersAreTheOnesTheDesktopNames) {
  // Pictures renamed, Desktop switched off (set to the home folder itself).
  write_file(home.path() / "cfg" / "user-dirs.dirs",
             "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_DESKTOP_DIR=\"$HOME/\"\n");
  env.set("XDG_CONFIG_HOME", (home.path() / "cfg").string());
  write_file(home.path() / "Bilder" / "a.png", kPng);
  write_file(home.path() / "Pictures" / "b.png", kPng);
  write_file(home.path() / "c.png", kPng);
  write_file(home.path() / "Downloads" / "d.png", kPng);
  const auto found = read_support_screenshots(std::vector<std::string>{
      (home.path() / "Bilder" / "a.png").string(), (home.path() / "Pictures" / "b.png").string(),
      (home.path() / "c.png").string(), (home.path() / "Downloads" / "d.png").string()});
  std::vector<std::string> names;
  for (const SupportScreenshot& shot : found) names.push_back(shot.filename);
  // Four paths just fit the limit, so the two missing names were refused by folder. The accepted
  // ones keep the order given.
  EXPECT_EQ(names, (std::vector<std::string>{"a.png", "d.png"}));
}

TEST_F(SupportReports, ScreenshotOfExactlyTheLimitIsSent) {
  const fs::path file = home.path() / "Pictures" / "full.png";
  write_file(file, kPng + std::string(8 * 1024 * 1024 - kPng.size(), 'x'));
  const auto found = read_support_screenshots(std::vector<std::string>{file.string()});
  ASSERT_EQ(found.size(), 1u);
  // Base64 turns every started group of 3 bytes into 4 characters: 8,388,608 bytes make 2,796,203
  // groups, hence 11,184,812.
  EXPECT_EQ(found[0].content_base64.size(), 11'184'812u);
}

TEST_F(SupportReports, ServerErrorSavesTheReportLocally) {
  // The body claims success, but the 503 decides.
  script("POST", "/api/support_reports", Json::array({{{"status", 503}, {"body", R"({"success":true})"}}}));
  // Neither file exists, yet both must be listed in the saved text: it records the paths as
  // picked, without the checks that uploads go through.
  const std::vector<std::string> shots = {(outside.path() / "elsewhere.png").string(), "/no/such/shot.png"};
  const SupportReportResult result = send(shots);
  ASSERT_EQ(result.status, "saved_locally");
  EXPECT_EQ(result.error, "Server error (503 Service Unavailable)");
  ASSERT_TRUE(result.path);
  EXPECT_EQ(fs::path(*result.path).parent_path(), reports_folder());
  EXPECT_TRUE(fs::path(*result.path).filename().string().starts_with("report_"));
  // The whole file is compared, including that it ends right after the last path without a line
  // break.
  EXPECT_EQ(read_file(*result.path),
            "SUPPORT REPORT\n==============\nUser: Mia\nCustomer: none\nApp version: 1.6.0\nPlatform: " +
                platform::os_name_and_version() +
                "\nDescription: Card reader froze\n\n--- Logs ---\n(not included)\n\n"
                "--- Screenshots (NOT uploaded — originals on this computer) ---\n" +
                shots[0] + "\n" + shots[1]);
  // The report may hold personal details, so only the owner may read the file or enter its folder.
  // The mask drops the file type bits that st_mode also carries.
  struct stat facts {};
  ASSERT_EQ(::stat(result.path->c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(reports_folder().c_str(), &facts), 0);
  EXPECT_EQ(facts.st_mode & 0777, 0700u);
  // The x delimiter is needed because the text contains a bracket followed by a quote, which would
  // end a plain raw string early. The path is inserted unescaped, so it must hold no quotes or
  // backslashes.
  EXPECT_EQ(result.to_json().dump(),
            R"({"status":"saved_locally","path":")" + *result.path + R"x(","error":"Server error (503 Service Unavailable)"})x");
}

TEST_F(SupportReports, RefusalsFail) {
  // 401 gets its own message before the body counts. Otherwise success has to be the boolean true:
  // the text "yes" is refused. The message quotes the error field when it says something, and the
  // raw body when it is missing, blank or not JSON.
  const struct {
    int status;
    std::string body;
    std::string error;
  } cases[] = {
      {401, R"({"success":true})", "Session expired while trying to send support report. Sign in again, then retry."},
      {200, R"({"success":false,"error":"Description too short"})",
       "Failed to send support report (200 OK): Description too short"},
      {200, "<html>ok</html>", "Failed to send support report (200 OK): <html>ok</html>"},
      {200, R"({"success":"yes"})", R"(Failed to send support report (200 OK): {"success":"yes"})"},
      {422, R"({"success":false,"error":" "})", R"(Failed to send support report (422 Unprocessable Entity): {"success":false,"error":" "})"},
  };
  for (const auto& c : cases) {
    script("POST", "/api/support_reports", Json::array({{{"status", c.status}, {"body", c.body}}}));
    const SupportReportResult result = send();
    EXPECT_EQ(result.status, "failed") << c.body;
    EXPECT_EQ(result.error, c.error);
    EXPECT_FALSE(result.path);
  }
  EXPECT_NE(log_text().find("warning Support report rejected: Failed to send support report (200 OK): Description"),
            std::string::npos);
  // The service was reached and said no, so a refused report leaves no local copy, unlike a 503.
  EXPECT_FALSE(fs::exists(reports_folder()));
}

TEST_F(SupportReports, NoServiceAndNowhereToSave) {
  const ApiConnection nowhere(std::make_shared<shell::HttpClient>(), "http://127.0.0.1:1");
  // The data folder is a file: the report folder cannot be made.
  write_file(home.path() / "blocked", "");
  env.set("XDG_DATA_HOME", (home.path() / "blocked").string());
  // Every optional argument is left out, the token too, so the path with the least input is
  // covered.
  const SupportReportResult result =
      send_support_report(nowhere, "x", false, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_EQ(result.status, "failed");
  ASSERT_TRUE(result.error);
  // The network error comes first as the cause, and the failed save is added behind it, so neither
  // hides the other.
  EXPECT_TRUE(result.error->starts_with("Network error: ")) << *result.error;
  EXPECT_NE(result.error->find(" — saving locally also failed: Failed to create report directory: "),
            std::string::npos)
      << *result.error;
}

TEST_F(SupportReports, ReportsOfOneSecondAllSurvive) {
  const SupportReport report{"first", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
  std::set<std::string> paths;
  // Three quick saves will usually fall within one second, so a name built from the time alone
  // would repeat. Repeated paths would collapse in the set and leave fewer than three.
  for (int i = 0; i < 3; ++i) {
    auto saved = save_support_report_to_disk(report);
    ASSERT_TRUE(saved) << saved.error();
    paths.insert(saved->string());
  }
  EXPECT_EQ(paths.size(), 3u);
  for (const std::string& path : paths) EXPECT_TRUE(read_file(path).starts_with("SUPPORT REPORT\n"));
  // The two missing names are worded differently: an absent reporter is "unknown", an absent
  // customer is "none".
  EXPECT_NE(read_file(*paths.begin()).find("User: unknown\nCustomer: none\n"), std::string::npos);
}

// The dialog's check before sending says of each picked file whether the
// report will carry it, by the reader's own rules.
TEST_F(SupportReports, ThePreCheckAgreesWithWhatTheReportCarries) {
  const fs::path pictures = home.path() / "Pictures";
  write_file(pictures / "shot.png", kPng);
  // The largest size still accepted; huge.png below is one byte longer.
  write_file(pictures / "exactly-8mib.png", kPng + std::string(8 * 1024 * 1024 - kPng.size(), 'x'));
  write_file(pictures / "huge.png", kPng + std::string(8 * 1024 * 1024 + 1 - kPng.size(), 'x'));
  write_file(pictures / "empty.png", "");
  write_file(pictures / "notes.png", "plain text");
  write_file(outside.path() / "secret.png", kPng);
  fs::create_symlink(outside.path() / "secret.png", pictures / "link-out.png");

  struct Case {
    fs::path path;
    const char* reason;  // null: attached
  };
  // The cases cover each reason text, with both sides of the size limit. The folder itself is the
  // last one: it exists and is approved, but has no bytes to read.
  const std::vector<Case> cases = {
      {pictures / "shot.png", nullptr},
      {pictures / "exactly-8mib.png", nullptr},
      {pictures / "huge.png", "it is empty or over 8 MB"},
      {pictures / "empty.png", "it is empty or over 8 MB"},
      {pictures / "notes.png", "it is not a PNG, JPEG, GIF, WebP or HEIC image"},
      {outside.path() / "secret.png", "it is not in Pictures, Desktop, Downloads or the temporary folder"},
      {pictures / "link-out.png", "it is not in Pictures, Desktop, Downloads or the temporary folder"},
      {pictures / "missing.png", "the file cannot be found"},
      // Outside, whether a file is there or not, the answer is the same.
      {outside.path() / "missing.png", "it is not in Pictures, Desktop, Downloads or the temporary folder"},
      {outside.path() / "no-folder/missing.png", "it is not in Pictures, Desktop, Downloads or the temporary folder"},
      {pictures, "the file cannot be read"},
  };
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back(c.path.string());
  const auto checked = check_support_screenshots_command(paths);
  // All eleven paths get an answer, in order, while the report reader stops after four. The loop
  // below relies on this to match by index.
  ASSERT_EQ(checked.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(checked[i]["path"], cases[i].path.string());
    EXPECT_EQ(checked[i]["attachable"], cases[i].reason == nullptr) << cases[i].path;
    // An attachable file has a null reason, not an empty text.
    EXPECT_EQ(checked[i]["reason"], cases[i].reason ? Json(cases[i].reason) : Json()) << cases[i].path;
    // What the check calls attachable is exactly what the report reads.
    EXPECT_EQ(read_support_screenshot(paths[i], screenshot_roots()).has_value(), cases[i].reason == nullptr)
        << cases[i].path;
  }
}

}  // namespace
}  // namespace sorvane::api::testing
