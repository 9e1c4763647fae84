// The self-update end to end against the development service: check,
// download with progress, signature check, and the swap of a temporary
// installation; and what a bad package leaves untouched.
#include "dev_service/dev_service.h"
#include "host/update_check.h"
#include "host/signed_version.h"
#include "host/updater.h"
#include "minisign_fixture.h"
#include "../support/temp_folder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace sorvane::host {
namespace {

namespace fs = std::filesystem;
using testing::read_all;
using testing::write_all;

// Lists the direct entries of `folder` without descending. A set makes the comparison independent
// of directory order, and comparing it whole exposes any leftover entry.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A Sorvane.app holding `program`, with the release file packaging writes
// (none when `version` is empty).
void make_bundle(const fs::path& bundle, const std::string& program, const std::string& version) {
  fs::create_directories(bundle / "bin");
  fs::create_directories(bundle / "share" / "sorvane");
  write_all(bundle / "bin" / "sorvane", program);
  fs::permissions(bundle / "bin" / "sorvane", fs::perms::owner_all);
  // The notes repeat the program text, so a swap that replaced one file but not the other shows up
  // when both are read.
  write_all(bundle / "share" / "notes.txt", "notes of " + program);
  if (!version.empty()) write_all(bundle / "share" / "sorvane" / "release.json", nlohmann::json{{"version", version}}.dump());
}

// What a published package holds and how it is signed; empty texts take
// the offered version.
struct Package {
  std::string program = "new program";
  std::string release_version{};  // the release file's; "none": no release file
  std::string comment{};          // the trusted comment; empty: "sorvane <version> linux <this machine>"
  std::string top_folder = "Sorvane.app";
  // Changes the built folder (the parent of `top_folder`) before it is packed.
  std::function<void(const fs::path& build)> reshape{};
};

// Gives each test a temporary installation of 1.6.0, a running service to publish to, and two
// signing keys of which the updater knows one. A typical test publishes, checks for an offer,
// installs it, then inspects the bundle and the download folder.
class UpdaterTest : public ::testing::Test {
 public:  // the cases below publish through the fixture
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so no test meets missing keys or a
    // service that was not started.
    if (!testing::minisign_available()) GTEST_SKIP() << "minisign is not installed";
    service_.start();
    keys_ = testing::make_key_pair(folder_.path(), "release");
    // A second, equally well-formed key pair that settings() does not configure; its signatures
    // are sound but come from the wrong signer.
    other_keys_ = testing::make_key_pair(folder_.path(), "other");
    fs::create_directories(folder_.path() / "Applications");
    bundle_ = folder_.path() / "Applications" / "Sorvane.app";
    // The version written here matches the current_version in settings(), so the installed files
    // and the running version agree.
    make_bundle(bundle_, "old program", "1.6.0");
    downloads_ = folder_.path() / "downloads";
    fs::create_directories(downloads_);
  }

  // Publishes version `version` built from a Sorvane.app holding `program`,
  // signed with `signer`.
  void publish(const std::string& version, const std::string& program, const testing::MinisignKeyPair& signer,
               const std::string& top_folder = "Sorvane.app") {
    publish_package(version, Package{.program = program, .top_folder = top_folder}, signer);
  }

  // Offers `package` as version `offered` (the manifest's, which is not
  // signed).
  void publish_package(const std::string& offered, const Package& package, const testing::MinisignKeyPair& signer) {
    // A new folder for each package, build-1, build-2 and so on, keeps files or links from one
    // case out of the next one's archive.
    const fs::path build = folder_.path() / ("build-" + std::to_string(++builds_));
    // The signed version follows the release file, not the offer. Offering 1.7.0 with
    // release_version 1.5.0 yields a release file and a default trusted comment that both say
    // 1.5.0, while the manifest says 1.7.0.
    const std::string release = package.release_version.empty() ? offered : package.release_version;
    make_bundle(build / package.top_folder, package.program, release == "none" ? "" : release);
    // Runs after the bundle is complete and before tar, so a case can replace or add entries and
    // still get a valid signature over the result.
    if (package.reshape) package.reshape(build);
    const fs::path updates = service_.data_dir() / "updates";
    fs::create_directories(updates);
    const std::string file = "sorvane-" + offered + ".tar.gz";
    // With -C the archive's paths start at the top folder, as in Sorvane.app/bin/sorvane, rather
    // than carrying the temporary build path.
    const std::string command =
        "tar -czf '" + (updates / file).string() + "' -C '" + build.string() + "' " + package.top_folder;
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Signing follows packing because the signature covers the finished archive's bytes; changing
    // the archive afterwards makes verification fail.
    testing::sign_file(signer, updates / file,
                       package.comment.empty() ? "sorvane " + release + " linux " + machine_architecture()
                                               : package.comment);
    // Each publication overwrites the one manifest, so the package published last is the one
    // offered. Earlier archives stay beside it under their own names, unless the same version is
    // published again.
    write_all(updates / "latest.json",
              nlohmann::json{{"version", offered}, {"notes", "Faster renders"}, {"pub_date", "2026-12-01T10:00:00Z"},
                             {"file", file}}
                  .dump());
  }

  // Checks, then installs what is offered; the install's error, or nothing
  // when it installed.
  std::optional<std::string> check_and_install() {
    // The check and the install go through the same updater, since the id passed to the install
    // comes from that updater's own offer.
    Updater updater(settings(), shell::HttpClient());
    const auto offer = updater.check();
    // A missing offer comes back as a text, so a caller cannot mistake it for nullopt, which means
    // installed.
    if (!offer) return "nothing offered";
    try {
      updater.download_and_install(offer->id, {});
    } catch (const std::runtime_error& e) {
      // Refusals are expected as runtime_error. Another exception type passes through and fails
      // the test instead of counting as a refusal.
      return std::string(e.what());
    }
    return std::nullopt;
  }

  UpdaterSettings settings() const {
    UpdaterSettings s;
    // The placeholders stay literal here; the updater fills them in when it checks, and the
    // progress test inspects the resulting query.
    s.endpoint = service_.base_url() +
                 "/api/update?target={{target}}&arch={{arch}}&current_version={{current_version}}";
    s.public_key = keys_.configured_key();
    s.current_version = "1.6.0";
    // The bundle is optional in the settings; one test clears it to stand for a program that does
    // not run from an installation.
    s.bundle = bundle_;
    s.download_dir = downloads_;
    return s;
  }

  // Checks after a refusal that both old files still hold their old text and that nothing was left
  // next to the bundle or in the download folder. Loops over bad packages rely on this, because
  // their cases share one installation.
  void expect_old_bundle_intact() {
    EXPECT_EQ(read_all(bundle_ / "bin" / "sorvane"), "old program");
    EXPECT_EQ(read_all(bundle_ / "share" / "notes.txt"), "notes of old program");
    // Comparing the names in the parent folder catches a staging copy or a set-aside old bundle
    // that was not cleaned up.
    EXPECT_EQ(names_in(bundle_.parent_path()), std::set<std::string>{"Sorvane.app"});
    EXPECT_TRUE(names_in(downloads_).empty());
  }

  sorvane::testing::TempFolder folder_;
  devservice::DevService service_;
  testing::MinisignKeyPair keys_;
  testing::MinisignKeyPair other_keys_;
  int builds_ = 0;
  fs::path bundle_;
  fs::path downloads_;
};

// Follows the successful path from offer to swapped bundle, including the order of the progress
// events and the byte counts they carry.
TEST_F(UpdaterTest, InstallsASignedUpdateWithProgress) {
  publish("1.7.0", "new program", keys_);
  Updater updater(settings(), shell::HttpClient());
  const auto offer = updater.check();
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->version, "1.7.0");
  EXPECT_EQ(offer->body, "Faster renders");
  EXPECT_EQ(offer->date, "2026-12-01T10:00:00Z");

  std::vector<std::string> events;
  std::optional<std::uint64_t> content_length;
  std::uint64_t received = 0;
  updater.download_and_install(offer->id,
                               {[&](std::optional<std::uint64_t> length) {
                                  events.push_back("Started");
                                  content_length = length;
                                },
                                [&](std::uint64_t chunk) {
                                  // Chunks in a row are recorded as one "Progress", since their
                                  // number depends on how the data arrives. back() needs a
                                  // non-empty list, so this relies on the start event coming
                                  // before the first chunk.
                                  if (events.back() != "Progress") events.push_back("Progress");
                                  received += chunk;
                                },
                                [&] { events.push_back("Finished"); }});
  EXPECT_EQ(events, (std::vector<std::string>{"Started", "Progress", "Finished"}));
  const auto package_size = fs::file_size(service_.data_dir() / "updates" / "sorvane-1.7.0.tar.gz");
  // An empty optional does not equal a size, so this also requires that a length was announced at
  // the start.
  EXPECT_EQ(content_length, package_size);
  EXPECT_EQ(received, package_size);

  EXPECT_EQ(read_all(bundle_ / "bin" / "sorvane"), "new program");
  EXPECT_EQ(read_all(bundle_ / "share" / "notes.txt"), "notes of new program");
  EXPECT_EQ(names_in(bundle_.parent_path()), std::set<std::string>{"Sorvane.app"}) << "staging and old copy removed";
  EXPECT_TRUE(names_in(downloads_).empty());

  // The query the endpoint received.
  const auto requests = service_.requests();
  // The recorded target includes the query string, so the request is found by its prefix: rfind
  // with position 0 matches at the start alone.
  const auto check = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
    return r.value("target", std::string()).rfind("/api/update", 0) == 0;
  });
  ASSERT_NE(check, requests.end()) << requests.dump();
  // The three parameters are compared as one piece of text, which fixes their order as well as
  // their values.
  EXPECT_NE((*check)["target"].get<std::string>().find("target=linux&arch=" + machine_architecture() +
                                                      "&current_version=1.6.0"),
            std::string::npos);
}

// Three ways to break the signature must end in the same refusal, with the installation as it was.
TEST_F(UpdaterTest, APackageThatDoesNotVerifyIsNeverUnpacked) {
  struct Case {
    const char* name;
    std::function<void(UpdaterTest&)> publish_bad;
  };
  const std::vector<Case> cases = {
      {"signed with another key", [](UpdaterTest& t) { t.publish("1.7.0", "evil", t.other_keys_); }},
      {"changed after signing",
       [](UpdaterTest& t) {
         t.publish("1.7.0", "new program", t.keys_);
         const fs::path package = t.service_.data_dir() / "updates" / "sorvane-1.7.0.tar.gz";
         // Publishing 1.7.1 supplies a different archive to copy over the 1.7.0 one. It also moves
         // the manifest to 1.7.1, which is why the manifest is written again after the copy; the
         // signature file of 1.7.0 stays untouched.
         t.publish("1.7.1", "evil", t.other_keys_);
         // The signed manifest of 1.7.0 now serves other bytes.
         fs::copy_file(t.service_.data_dir() / "updates" / "sorvane-1.7.1.tar.gz", package,
                       fs::copy_options::overwrite_existing);
         write_all(t.service_.data_dir() / "updates" / "latest.json",
                   nlohmann::json{{"version", "1.7.0"}, {"file", "sorvane-1.7.0.tar.gz"}}.dump());
       }},
      {"trusted comment changed",
       [](UpdaterTest& t) {
         t.publish("1.7.0", "new program", t.keys_);
         const fs::path signature = t.service_.data_dir() / "updates" / "sorvane-1.7.0.tar.gz.minisig";
         std::string text = read_all(signature);
         // Both texts are 13 characters long, so the version changes and the rest of the signature
         // file keeps its place. The archive still matches its own signature; what fails is
         // minisign's second signature, which also covers the trusted comment.
         text.replace(text.find("sorvane 1.7.0"), 13, "sorvane 1.7.9");
         write_all(signature, text);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.publish_bad(*this);
    Updater updater(settings(), shell::HttpClient());
    const auto offer = updater.check();
    // The offer still appears, because the manifest is not signed; the refusal belongs to the
    // install step.
    ASSERT_TRUE(offer);
    try {
      updater.download_and_install(offer->id, {});
      ADD_FAILURE() << "installed";
    } catch (const std::runtime_error& e) {
      // The wording matters: a later refusal, such as a version mismatch, would also throw a
      // runtime_error but would not show that verification stopped the package.
      EXPECT_NE(std::string(e.what()).find("signature does not verify"), std::string::npos) << e.what();
    }
    expect_old_bundle_intact();
  }
}

TEST_F(UpdaterTest, AVerifiedPackageWithoutTheAppLeavesTheInstallationAlone) {
  // The signature and version are good and just the top folder's name is wrong, so the refusal
  // must come from looking at the package's contents.
  publish("1.7.0", "new program", keys_, "Other.app");
  Updater updater(settings(), shell::HttpClient());
  const auto offer = updater.check();
  ASSERT_TRUE(offer);
  try {
    updater.download_and_install(offer->id, {});
    ADD_FAILURE() << "installed";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("holds no Sorvane.app/bin/sorvane"), std::string::npos) << e.what();
  }
  expect_old_bundle_intact();
}

TEST_F(UpdaterTest, TheSignedVersionDecidesNotTheOffer) {
  struct Case {
    const char* name;
    Package package;  // offered as 1.7.0 to the running 1.6.0
    std::string error;
  };
  const std::string arch = machine_architecture();
  // Picks an architecture that differs from this machine's: x86_64 on aarch64, and aarch64 on any
  // other.
  const std::string other_arch = arch == "aarch64" ? "x86_64" : "aarch64";
  // Rows without a comment sign whatever release_version says, so signature and release file agree
  // and differ from the offer. Rows with a comment set the two apart: release_version 1.5.0 with a
  // comment naming 1.7.0 passes the offer comparison and fails on the release file. The spellings
  // 01.7.0 and 1.7 show that versions are matched as text here, not by value.
  const std::vector<Case> cases = {
      {"an older signed release offered as newer", {.release_version = "1.5.0"},
       "it was offered as version 1.7.0 but its signature says version 1.5.0"},
      {"the running release offered as newer", {.release_version = "1.6.0"},
       "it was offered as version 1.7.0 but its signature says version 1.6.0"},
      {"a later release than the one offered", {.release_version = "1.8.0"},
       "it was offered as version 1.7.0 but its signature says version 1.8.0"},
      {"a release file that disagrees with the signature",
       {.release_version = "1.5.0", .comment = "sorvane 1.7.0 linux " + arch},
       "its release file says version 1.5.0 but its signature says version 1.7.0"},
      {"a release file that spells the version otherwise",
       {.release_version = "01.7.0", .comment = "sorvane 1.7.0 linux " + arch},
       "its release file says version 01.7.0 but its signature says version 1.7.0"},
      {"a package without a release file", {.release_version = "none", .comment = "sorvane 1.7.0 linux " + arch},
       "Sorvane.app/share/sorvane/release.json cannot be read"},
      {"a signature that names no version", {.comment = "timestamp:1765000000 file:sorvane-1.7.0.tar.gz hashed"},
       "its signature names no version"},
      {"the same version spelled with a leading zero", {.release_version = "01.7.0"},
       "it was offered as version 1.7.0 but its signature says version 01.7.0"},
      {"the same version spelled short", {.release_version = "1.7"},
       "it was offered as version 1.7.0 but its signature says version 1.7"},
      {"signed for another architecture", {.comment = "sorvane 1.7.0 linux " + other_arch},
       "it is signed for linux " + other_arch + " but this machine runs linux " + arch},
      {"signed for another system", {.comment = "sorvane 1.7.0 windows " + arch},
       "it is signed for windows " + arch + " but this machine runs linux " + arch},
      {"a signature that names no architecture", {.comment = "sorvane 1.7.0 linux"},
       "its signature names no system and architecture"},
      {"a signature that names neither system nor architecture", {.comment = "sorvane 1.7.0"},
       "its signature names no system and architecture"},
      {"a signature with a field more", {.comment = "sorvane 1.7.0 linux " + arch + " " + arch},
       "its signature names more than a version, a system and an architecture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    publish_package("1.7.0", c.package, keys_);
    const auto error = check_and_install();
    ASSERT_TRUE(error) << "installed";
    EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    expect_old_bundle_intact();
  }
}

TEST_F(UpdaterTest, RefusesLinksThatLeadOutOfTheInstalledFolder) {
  const fs::path elsewhere = folder_.path() / "elsewhere";
  // The target outside is a complete bundle with the offered version, so following the link would
  // find a proper program; the refusal has to come from the link itself.
  make_bundle(elsewhere / "Sorvane.app", "program elsewhere", "1.7.0");
  struct Case {
    const char* name;
    std::function<void(const fs::path& build)> reshape;
    const char* error;
  };
  // Links are resolved from the folder that holds them. From Sorvane.app/bin, "../../elsewhere"
  // climbs to Sorvane.app and then to its parent, so it leaves the app.
  const std::vector<Case> cases = {
      {"the app itself is a link to a folder elsewhere",
       [&](const fs::path& build) {
         fs::remove_all(build / "Sorvane.app");
         fs::create_directory_symlink(elsewhere / "Sorvane.app", build / "Sorvane.app");
       },
       "the package's Sorvane.app is a symbolic link"},
      {"a link to an absolute folder",
       [](const fs::path& build) { fs::create_directory_symlink("/etc", build / "Sorvane.app" / "share" / "etc"); },
       "the package's link Sorvane.app/share/etc leads outside Sorvane.app"},
      {"a link up past the app",
       [](const fs::path& build) { fs::create_symlink("../../elsewhere", build / "Sorvane.app" / "bin" / "tools"); },
       "the package's link Sorvane.app/bin/tools leads outside Sorvane.app"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    publish_package("1.7.0", {.reshape = c.reshape}, keys_);
    const auto error = check_and_install();
    ASSERT_TRUE(error) << "installed";
    EXPECT_NE(error->find(c.error), std::string::npos) << *error;
    expect_old_bundle_intact();
    // Reading files follows links, so the checks on the old bundle's contents would not by
    // themselves show whether the bundle had become a link.
    EXPECT_FALSE(fs::is_symlink(bundle_));
    EXPECT_EQ(read_all(elsewhere / "Sorvane.app" / "bin" / "sorvane"), "program elsewhere");
  }

  // Links that stay inside install as links.
  publish_package("1.7.0",
                  {.reshape =
                       [](const fs::path& build) {
                         // Both targets stay inside: "sorvane" resolves within bin, and "../bin"
                         // climbs from share to Sorvane.app and down into bin.
                         fs::create_symlink("sorvane", build / "Sorvane.app" / "bin" / "sorvane-1.7");
                         fs::create_directory_symlink("../bin", build / "Sorvane.app" / "share" / "programs");
                       }},
                  keys_);
  const auto error = check_and_install();
  // The streamed text is evaluated when the expectation fails, which is when `error` holds a
  // value, so the dereference is not reached on success.
  EXPECT_FALSE(error) << *error;
  EXPECT_EQ(read_all(bundle_ / "bin" / "sorvane-1.7"), "new program");
  // read_symlink returns the stored target, which shows that the link was kept as a link and not
  // replaced by a copied folder; the next check shows that it still resolves.
  EXPECT_EQ(fs::read_symlink(bundle_ / "share" / "programs"), "../bin");
  EXPECT_EQ(read_all(bundle_ / "share" / "programs" / "sorvane"), "new program");
}

TEST_F(UpdaterTest, CheckOffersOnlyNewerVersionsAndReportsFailures) {
  {
    Updater updater(settings(), shell::HttpClient());
    EXPECT_FALSE(updater.check()) << "nothing published: 204";
  }
  // 1.10.0 is offered to 1.6.0 because the parts compare as numbers, 10 against 6; as plain text
  // it would sort lower.
  for (const auto& [published, offered] : std::vector<std::pair<std::string, bool>>{
           {"1.6.0", false}, {"1.5.9", false}, {"1.6.1", true}, {"1.10.0", true}}) {
    SCOPED_TRACE(published);
    publish(published, "p", keys_);
    Updater updater(settings(), shell::HttpClient());
    EXPECT_EQ(updater.check().has_value(), offered);
  }

  service_.script({{"method", "GET"}, {"path", "/api/update"}, {"replies", {{{"status", 500}, {"body", "oops"}}}}});
  Updater updater(settings(), shell::HttpClient());
  // A server error must throw, so it cannot be confused with the empty result that means no
  // update.
  EXPECT_THROW(updater.check(), std::runtime_error);

  UpdaterSettings unkeyed = settings();
  unkeyed.public_key.clear();
  Updater without_key(unkeyed, shell::HttpClient());
  EXPECT_FALSE(without_key.has_usable_key());
  EXPECT_TRUE(updater.has_usable_key());
  unkeyed.public_key = "bm90IGEga2V5";  // "not a key"
  // A key that is present but malformed counts as unusable, just like an empty one.
  EXPECT_FALSE(Updater(unkeyed, shell::HttpClient()).has_usable_key());
  try {
    without_key.check();
    ADD_FAILURE() << "checked without a key";
  } catch (const std::runtime_error& e) {
    // The service is still scripted to fail, so the message is checked to tell the missing key
    // apart from a failed request.
    EXPECT_NE(std::string(e.what()).find("No usable update key"), std::string::npos) << e.what();
  }
}

TEST_F(UpdaterTest, RefusesUnknownOffersAndInstallsWithoutABundle) {
  publish("1.7.0", "new program", keys_);
  UpdaterSettings not_installed = settings();
  // Without a bundle the check still offers the update, but installing it throws.
  not_installed.bundle.reset();
  Updater updater(not_installed, shell::HttpClient());
  const auto offer = updater.check();
  ASSERT_TRUE(offer);
  EXPECT_THROW(updater.download_and_install("no-such-id", {}), std::runtime_error);
  EXPECT_THROW(updater.download_and_install(offer->id, {}), std::runtime_error);
  expect_old_bundle_intact();
}

TEST(UpdateVersions, CompareAndFillTheEndpoint) {
  // Missing parts count as zero, a pre-release ranks below its release, and a leading "v" or a "+"
  // suffix does not affect the order.
  const std::vector<std::tuple<std::string, std::string, int>> cases = {
      {"1.6.0", "1.6.0", 0},  {"1.6.1", "1.6.0", 1},        {"1.10.0", "1.9.9", 1}, {"1.6", "1.6.0", 0},
      {"2.0.0-beta", "2.0.0", -1}, {"v1.7.0", "1.6.0", 1}, {"1.6.0+build5", "1.6.0", 0}};
  for (const auto& [a, b, expected] : cases) {
    SCOPED_TRACE(a + " vs " + b);
    EXPECT_EQ(compare_versions(a, b), expected);
    // Swapping the arguments must flip the sign, so the results are exactly -1, 0 or 1.
    EXPECT_EQ(compare_versions(b, a), -expected);
  }
  for (const char* bad : {"", "one", "1..2", "1.2.x", "1.2-"}) EXPECT_THROW(compare_versions(bad, "1.0.0"), std::invalid_argument) << bad;

  // Values are percent-encoded: the space becomes %20 and the ampersand %26, which would otherwise
  // start a new query parameter.
  EXPECT_EQ(fill_update_endpoint("https://u.test/api/update?target={{target}}&arch={{arch}}&current_version={{current_version}}",
                                 "linux", "x86_64", "1.6.0 beta&x"),
            "https://u.test/api/update?target=linux&arch=x86_64&current_version=1.6.0%20beta%26x");
}

TEST(SignedVersion, TheTrustedCommentNamesVersionSystemAndArchitectureAlone) {
  struct Case {
    const char* comment;
    const char* version;  // nullptr: refused with `error`
    const char* error;
  };
  // Fields are separated by single spaces, so a doubled space makes an empty field. Before the
  // version it gives "names no version", before the architecture "names no system and
  // architecture", and a trailing space after a full comment counts as a field too many.
  for (const Case& c : std::vector<Case>{
           {"sorvane 1.7.0 linux x86_64", "1.7.0", nullptr},
           {"sorvane 2.0.0-beta.1 linux aarch64", "2.0.0-beta.1", nullptr},
           {"", nullptr, "names no version"},
           {"timestamp:1765000000 file:x.tar.gz hashed", nullptr, "names no version"},
           {"sorvane", nullptr, "names no version"},
           {"sorvane  1.7.0 linux x86_64", nullptr, "names no version"},
           {"sorvane latest linux x86_64", nullptr, "names no version"},
           {"Sorvane 1.7.0 linux x86_64", nullptr, "names no version"},
           {"other 1.7.0 linux x86_64", nullptr, "names no version"},
           {"sorvane 1.7.0", nullptr, "names no system and architecture"},
           {"sorvane 2.0.0-beta.1", nullptr, "names no system and architecture"},
           {"sorvane 1.7.0 linux", nullptr, "names no system and architecture"},
           {"sorvane 1.7.0 linux ", nullptr, "names no system and architecture"},
           {"sorvane 1.7.0 linux  x86_64", nullptr, "names no system and architecture"},
           {"sorvane 1.7.0 linux x86_64 ", nullptr, "names more than a version, a system and an architecture"},
           {"sorvane 1.7.0 linux x86_64 aarch64", nullptr,
            "names more than a version, a system and an architecture"},
       }) {
    SCOPED_TRACE(c.comment);
    try {
      const SignedRelease release = read_trusted_comment(c.comment);
      ASSERT_NE(c.version, nullptr) << "accepted";
      EXPECT_EQ(release.version, c.version);
    } catch (const std::runtime_error& e) {
      // A refusal in a row that expected acceptance stops here, before the null `error` could
      // reach find().
      ASSERT_NE(c.error, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      // The message must quote the rejected comment in full; for the empty comment that means a
      // bare pair of quotes.
      EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.comment + "\""), std::string::npos) << e.what();
    }
  }

  const SignedRelease release = read_trusted_comment("sorvane 1.7.0 linux aarch64");
  EXPECT_EQ(release.system, "linux");
  EXPECT_EQ(release.arch, "aarch64");
  EXPECT_NO_THROW(check_signed_platform(release, "linux", "aarch64"));
  // System and architecture are matched exactly: a trailing space or a capital letter is enough
  // for a refusal.
  for (const auto& [system, arch] : std::vector<std::pair<std::string, std::string>>{
           {"linux", "x86_64"}, {"linux", "aarch64 "}, {"Linux", "aarch64"}, {"darwin", "aarch64"}}) {
    try {
      check_signed_platform(release, system, arch);
      ADD_FAILURE() << "accepted on " << system << " " << arch;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("it is signed for linux aarch64 but this machine runs " + system + " " + arch),
                std::string::npos)
          << e.what();
    }
  }
}

TEST(SignedVersion, TheSignedVersionMustBeTheOfferedOneAndNewer) {
  struct Case {
    const char* signed_version;
    const char* offered;
    const char* error;  // nullptr: accepted against the running 1.6.0
  };
  // The offer is compared first and as text, so 1.5.0 offered as 1.7.0 reports the mismatch, not
  // its age. That strictness also refuses "v1.10.0" for 1.10.0, though compare_versions ignores
  // the prefix. The last three rows match their offer and so reach the second rule: equal to,
  // older than, or a pre-release of the running 1.6.0 is not newer.
  for (const Case& c : std::vector<Case>{
           {"1.7.0", "1.7.0", nullptr},
           {"1.10.0", "1.10.0", nullptr},
           {"1.10.0", "v1.10.0", "it was offered as version v1.10.0 but its signature says version 1.10.0"},
           {"01.7.0", "1.7.0", "it was offered as version 1.7.0 but its signature says version 01.7.0"},
           {"1.7", "1.7.0", "it was offered as version 1.7.0 but its signature says version 1.7"},
           {"1.7.0", "1.7.0+build5", "it was offered as version 1.7.0+build5 but its signature says version 1.7.0"},
           {"1.5.0", "1.7.0", "it was offered as version 1.7.0 but its signature says version 1.5.0"},
           {"1.6.0", "1.6.0", "its signed version 1.6.0 is not newer than the running version 1.6.0"},
           {"1.5.9", "1.5.9", "its signed version 1.5.9 is not newer than the running version 1.6.0"},
           {"1.6.0-rc.1", "1.6.0-rc.1", "its signed version 1.6.0-rc.1 is not newer than the running version 1.6.0"},
       }) {
    SCOPED_TRACE(c.signed_version);
    if (c.error == nullptr) {
      EXPECT_NO_THROW(check_signed_version(c.signed_version, c.offered, "1.6.0"));
      continue;
    }
    try {
      check_signed_version(c.signed_version, c.offered, "1.6.0");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace sorvane::host
