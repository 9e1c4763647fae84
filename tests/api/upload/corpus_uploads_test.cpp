// Corpus candidates: create, the telemetry PUT over verified HTTPS with its
// containment and size checks, and complete.
#include "api/upload/corpus_uploads.h"
#include "upload_fixture.h"

#include <gmock/gmock.h>

#include <fstream>

namespace sorvane::api::upload::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using CorpusUploadTest = UploadTest;

// A small file shaped like a telemetry sidecar export.
fs::path write_sidecar(const fs::path& folder, const std::string& name, std::size_t size) {
  // The export folder comes into being with the first sidecar written there. The refusal test
  // depends on that: its first check needs the folder to be absent.
  fs::create_directories(folder);
  const fs::path path = folder / name;
  std::ofstream out(path, std::ios::binary);
  const std::string header = "GPMF-SIDECAR\n";
  out << header;
  // The header is written whole whatever the size, so a size under 13 still gives 13 bytes. For
  // 4096 the loop adds 4083 bytes of a repeating 0 to 96 pattern.
  for (std::size_t i = header.size(); i < size; ++i) out.put(static_cast<char>(i % 97));
  return path;
}

TEST_F(CorpusUploadTest, ACandidateIsCreatedUploadedOverHttpsAndCompleted) {
  const Json data = {{"telemetry_bytes", 4096}, {"clip_duration", 61.5}, {"camera_make", "GoPro"},
                     {"detected", {{"exit_time", 12.0}, {"deploy_time", nullptr}}}};
  // The detour through dump and parse hands over an ordered_json whose order is that of the dumped
  // text. The body expected below is in alphabetical order, not in the order the fields are listed
  // above.
  auto candidate = create_corpus_candidate(api(), nlohmann::ordered_json::parse(data.dump()), token);
  ASSERT_TRUE(candidate) << candidate.error();
  // Sent with its keys in order, answered with its keys in order.
  EXPECT_EQ(received("POST", "/api/corpus_candidates").at(0)["body"],
            R"({"camera_make":"GoPro","clip_duration":61.5,"detected":{"deploy_time":null,"exit_time":12.0},"telemetry_bytes":4096})");
  EXPECT_THAT(candidate->dump(), StartsWith("{\"id\":"));
  const std::string upload_url = (*candidate)["upload_url"];
  // The upload refuses a URL that is not https, so the PUT below depends on the service handing
  // out its TLS address.
  ASSERT_THAT(upload_url, StartsWith(service.https_base_url()));

  const UploadSettings s = settings();
  const fs::path sidecar = write_sidecar(s.telemetry_export_dir, "clip_0001.gpmf", 4096);
  // The upload returns its error text, so nullopt means success.
  EXPECT_EQ(upload_corpus_telemetry(s, upload_url, sidecar.string()), std::nullopt);
  EXPECT_THAT(log_text(), HasSubstr("Corpus telemetry uploaded (4096 bytes)"));

  // The id may come as a string or as a number. Dumping a string would keep its quotes and put
  // them into the path, so a string is unwrapped with get, while a number such as 7 becomes "7".
  const std::string id = (*candidate)["id"].is_string() ? (*candidate)["id"].get<std::string>()
                                                         : (*candidate)["id"].dump();
  EXPECT_EQ(complete_corpus_candidate(api(), id, token), std::nullopt);
  bool complete = false;
  // Looks at the service's own record rather than trusting the client's return value. One
  // candidate with this id and the status "complete" is enough.
  service.with_state([&](devservice::ServiceState& state) {
    for (const auto& c : state.corpus_candidates) complete = complete || (c.id == id && c.status == "complete");
  });
  EXPECT_TRUE(complete);

  // Certificates are verified: without the service's authority the PUT fails.
  UploadSettings untrusted = s;
  // URL and file are those of the upload that just succeeded, so the missing authority is the one
  // thing that can make this fail. A wrongly accepted upload would give "" and miss the prefix.
  untrusted.extra_ca_file.clear();
  EXPECT_THAT(upload_corpus_telemetry(untrusted, upload_url, sidecar.string()).value_or(""),
              StartsWith("Telemetry upload failed: "));
}

TEST_F(CorpusUploadTest, TelemetryThatMustNotGoOutIsRefusedBeforeItIsRead) {
  UploadSettings s = settings();
  const std::string url = service.https_base_url() + "/storage/telemetry/x.gpmf";
  // Must come before the first write_sidecar, which creates the export folder. The file path is
  // invalid as well, so this also shows that the folder is checked first.
  EXPECT_THAT(upload_corpus_telemetry(s, url, "/nowhere").value_or(""), StartsWith("Telemetry export dir unavailable: "));
  const fs::path sidecar = write_sidecar(s.telemetry_export_dir, "ok.gpmf", 100);
  // Compared as plain text, a path in "sorvane-telemetry-exports2" also begins with
  // "sorvane-telemetry-exports". Containment has to go by whole folder names.
  const fs::path sibling = write_sidecar(folder.path() / "sorvane-telemetry-exports2", "x.gpmf", 100);
  const fs::path outside = write_sidecar(folder.path(), "outside.gpmf", 100);
  // The link's own path lies inside the export folder while its target does not, so links must be
  // resolved before containment is decided.
  fs::create_symlink(outside, s.telemetry_export_dir / "link.gpmf");
  struct Case {
    std::string url;
    std::string path;
    std::string error;
  };
  const std::string outside_text = "Telemetry file is outside the export directory";
  // The scheme must be lower-case "https": plain http and "HTTPS" get the same refusal. A missing
  // file inside the folder is reported as an invalid path, and the export folder itself passes
  // containment but fails when it is read.
  for (const Case& c : {Case{service.base_url() + "/storage/x", sidecar.string(), "Telemetry upload URL must be https"},
                        Case{"HTTPS://127.0.0.1/x", sidecar.string(), "Telemetry upload URL must be https"},
                        Case{url, sibling.string(), outside_text},
                        Case{url, (s.telemetry_export_dir / ".." / "outside.gpmf").string(), outside_text},
                        Case{url, (s.telemetry_export_dir / "link.gpmf").string(), outside_text},
                        Case{url, (s.telemetry_export_dir / "missing.gpmf").string(), "Invalid telemetry file path: "},
                        // Outside, whether a file is there or not, the answer is the same.
                        Case{url, (folder.path() / "missing.gpmf").string(), outside_text},
                        Case{url, (folder.path() / "no-folder/missing.gpmf").string(), outside_text},
                        Case{url, s.telemetry_export_dir.string(), "Failed to read telemetry file: "}}) {
    SCOPED_TRACE(c.path);
    // If a case were accepted, "uploaded" would stand in for the absent error and fail the match
    // with a readable message.
    EXPECT_THAT(upload_corpus_telemetry(s, c.url, c.path).value_or("uploaded"), StartsWith(c.error));
  }
  // Covers the whole table: no case may reach the storage endpoint, not even the folder that fails
  // at reading.
  EXPECT_TRUE(received("PUT", "/storage/").empty());
}

TEST_F(CorpusUploadTest, TheSizeCapIsInclusive) {
  const UploadSettings s = settings();
  // One byte is declared, yet an upload of the full cap is expected to pass below, so the cap
  // applies to the file's real size.
  auto candidate = create_corpus_candidate(api(), {{"telemetry_bytes", 1}}, token);
  ASSERT_TRUE(candidate);
  const fs::path at_cap = write_sidecar(s.telemetry_export_dir, "cap.gpmf", 0);
  // Growing the file fills it with zeros, which gives the exact size without writing the content
  // byte by byte.
  fs::resize_file(at_cap, kTelemetryUploadCap);
  EXPECT_EQ(upload_corpus_telemetry(s, (*candidate)["upload_url"], at_cap.string()), std::nullopt);
  // One byte more: 25 * 1024 * 1024 is 26214400 and passes, 26214401 is refused. The expected text
  // spells out both numbers, so a changed cap shows up here.
  fs::resize_file(at_cap, kTelemetryUploadCap + 1);
  EXPECT_EQ(upload_corpus_telemetry(s, (*candidate)["upload_url"], at_cap.string()),
            "Telemetry file is 26214401 bytes, above the 26214400 byte cap");
}

TEST_F(CorpusUploadTest, ServiceRefusalsGiveTheirTexts) {
  // The scripted replies are used up in order, one per call. A 200 counts as a failure although it
  // is a success status, and a 201 still needs a body that can be parsed.
  script("POST", "/api/corpus_candidates", Json::array({{{"status", 200}, {"json", {{"id", 1}}}},
                                                        {{"status", 201}, {"body", ""}}}));
  EXPECT_EQ(create_corpus_candidate(api(), Json::object(), token).error(),
            R"(Failed to create corpus candidate (200 OK): {"id":1})");
  EXPECT_THAT(create_corpus_candidate(api(), Json::object(), token).error(),
              StartsWith("Invalid corpus candidate response: "));

  // The service sees the decoded path; the encoded slash is in the target.
  script("POST", "/api/corpus_candidates/a/b/complete",
         Json::array({{{"status", 204}, {"body", ""}}, {{"status", 404}, {"body", std::string(400, 'n')}}}));
  // A 204 without a body is success. The next call gets the 404, whose 400 characters are cut to
  // 300 in the error text.
  EXPECT_EQ(complete_corpus_candidate(api(), "a/b", token), std::nullopt);
  EXPECT_EQ(complete_corpus_candidate(api(), "a/b", token),
            "Failed to complete corpus candidate (404 Not Found): " + std::string(300, 'n'));
  const auto completes = received("POST", "/api/corpus_candidates/a/b/complete");
  ASSERT_EQ(completes.size(), 2u);
  // Left unencoded, the slash in the id would add a path segment and address a different resource.
  EXPECT_EQ(completes[0]["target"], "/api/corpus_candidates/a%2Fb/complete");
}

}  // namespace
}  // namespace sorvane::api::upload::testing
