/*
 * Exercises the download and caching of intros, outros and logos against a scripted HTTP service,
 * with a fake engine answering the media checks. A test queues replies for a path, calls a
 * download helper, and then examines the returned path, the cache folder, the requests received
 * and sometimes the log. The data folder is redirected to a temporary one, so the cache starts out
 * empty. The fake engine's answers are shared state, which the fixture resets around each test.
 */
#include "api/branding_cache.h"
#include "api/cache_key.h"
#include "customer_service_fixture.h"
#include "../support/scoped_env.h"
#include "../support/temp_folder.h"
#include "engine/fake/fake_engine_control.h"
#include "shell/headless_app_handle.h"

#include <httplib.h>

#include <atomic>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace sorvane::api::testing {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a comparison with expected content fails
// without a separate check.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A missing folder gives an empty set. The names include whatever else is in the folder, so a
// partial download left under another name shows up as well.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

TEST(CacheNames, KeyAndExtensionFromTheAddress) {
  // A fixed value, because the key is part of file names on disk: a different hash would no longer
  // find copies cached earlier.
  EXPECT_EQ(cache_key("abc"), "ef09e0f4895a251d");
  EXPECT_EQ(cache_key(""), fmt::format("{:016x}", siphash13("\xFF")));
  // The query belongs to the key, so a new version of a file under the same path gets a cache
  // entry of its own.
  EXPECT_NE(cache_key("https://cdn.test/intro.mov?v=1"), cache_key("https://cdn.test/intro.mov?v=2"));

  // Query and fragment are cut off first, then the last path segment decides: a.tar.gz gives gz,
  // while the dot in /v1.2/intro belongs to a folder and does not count. Letter case is kept. No
  // dot, or only a leading one, falls back to mp4, but a trailing dot gives an empty extension.
  const std::pair<const char*, const char*> cases[] = {
      {"https://cdn.test/dz/intro.mov?sig=1&x=a.b", "mov"},
      {"https://cdn.test/dz/intro.MOV#part.two", "MOV"},
      {"https://cdn.test/dz/intro", "mp4"},
      {"https://cdn.test/dz/intro/", "mp4"},
      {"https://cdn.test/v1.2/intro", "mp4"},
      {"https://cdn.test/dz/.hidden", "mp4"},
      {"https://cdn.test/dz/clip.", ""},
      {"https://cdn.test/dz/a.tar.gz", "gz"},
      {"https://cdn.test", "mp4"},
      {"not an address", "mp4"},
  };
  for (const auto& [address, extension] : cases) EXPECT_EQ(cached_media_extension(address), extension) << address;
}

namespace fake = sorvane::engine::fake;

// How a PNG file begins: a logo body without it is not kept.
const std::string kPng("\x89PNG\r\n\x1a\n", 8);
// The fixture's default answer to the video check. It lets short texts such as "intro bytes" stand
// in for videos.
constexpr const char* kEngineVideo =
    R"({"duration": 4.0, "has_video": true, "width": 640, "height": 360, "fps": 25})";

// A second web server on this computer, on a port of its own: what a page
// script would like the core to fetch for it.
class LocalServer {
 public:
  // The port is bound before the thread starts, so port_ is set before anyone can ask for a URL.
  // The wait at the end makes sure the server is accepting requests when the constructor returns.
  LocalServer() {
    server_.Get("/internal.txt", [this](const httplib::Request&, httplib::Response& response) {
      ++requests_;
      response.set_content("internal secret", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() makes the listening call return, so that join() can finish. Destroying a thread that is
  // still joinable would end the program.
  ~LocalServer() {
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int requests() const { return requests_; }

 private:
  httplib::Server server_;
  // Atomic because the handler counts on the server's threads while the test reads the value from
  // its own.
  std::atomic<int> requests_{0};
  int port_ = 0;
  std::thread thread_;
};

// The engine is the fake: it reads every downloaded intro and outro as a
// video and every PNG-headed logo as a picture unless a test says otherwise.
class BrandingCache : public ServiceClientTest {
 protected:
  // The reset comes before the default answer is scripted; the other way round it would wipe that
  // answer.
  void SetUp() override {
    ServiceClientTest::SetUp();
    env.set("XDG_DATA_HOME", data.path().string());
    fake::reset();
    fake::script(fake::Entry::get_video_metadata_json, fake::Answer::with_text(kEngineVideo));
  }
  void TearDown() override {
    fake::reset();
    ServiceClientTest::TearDown();
  }

  fs::path folder(const char* name) const { return data.path() / "video.sorvane.desktop" / name; }
  std::string url(const std::string& path) const { return service.base_url() + path; }
  // The replies are an array used up in order, one for each request, and an entry's "times" lets
  // it serve several requests.
  void serve(const std::string& path, const Json& replies) { script("GET", path, replies); }

  // The commands' downloads, plain http allowed from this test's service.
  CommandResult<std::string> download_dz_intro(shell::AppHandle&, const std::string& address) {
    // Inside the fixture these helpers hide the commands of the same name. They leave the app
    // handle unused and pass this test's service as the one origin from which plain http is
    // accepted.
    return download_branding(BrandingElement::kIntro, address, service.base_url());
  }
  CommandResult<std::string> download_dz_outro(shell::AppHandle&, const std::string& address) {
    return download_branding(BrandingElement::kOutro, address, service.base_url());
  }
  CommandResult<std::string> download_dz_logo(shell::AppHandle&, const std::string& address) {
    return download_branding(BrandingElement::kLogo, address, service.base_url());
  }

  // Declared before env, so it is destroyed after it: the temporary folder outlives the object
  // that changed the environment.
  sorvane::testing::TempFolder data;
  sorvane::testing::ScopedEnv env;
  shell::HeadlessAppHandle app;
};

TEST_F(BrandingCache, IntroIsDownloadedOnceThenReused) {
  serve("/cdn/dz/intro.mov", Json::array({{{"body", "intro bytes"}, {"content_type", "video/quicktime"}}}));
  // The query holds a marker word, which the log check further down looks for.
  const std::string address = url("/cdn/dz/intro.mov?sig=SECRET");
  auto first = download_dz_intro(app, address);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, (folder("intros") / ("intro_" + cache_key(address) + ".mov")).string());
  EXPECT_EQ(read_file(*first), "intro bytes");

  auto second = download_dz_intro(app, address);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, *first);
  // Two calls but one request: the second was answered from the file.
  EXPECT_EQ(received("/cdn/").size(), 1u);
  const std::string log = log_text();
  EXPECT_NE(log.find("info Using cached DZ intro: " + *first), std::string::npos) << log;
  EXPECT_NE(log.find("info DZ intro cached at: " + *first + " (11 bytes)"), std::string::npos) << log;
  // The line break directly behind the path shows that the query was cut from the logged address.
  EXPECT_NE(log.find("Downloading DZ intro from: " + url("/cdn/dz/intro.mov") + "\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("SECRET"), std::string::npos) << "a signed address's query reached the log";
  EXPECT_EQ(names_in(folder("intros")).size(), 1u);
}

TEST_F(BrandingCache, AnotherAddressIsAnotherFileAndAnEmptyCopyIsReplaced) {
  // One path with three replies. The two versions take "old" and "new", which leaves "again" for
  // the fetch after the first copy has been emptied.
  serve("/cdn/outro.mp4", Json::array({{{"body", "old"}}, {{"body", "new"}}, {{"body", "again"}}}));
  auto old_copy = download_dz_outro(app, url("/cdn/outro.mp4?v=1"));
  auto new_copy = download_dz_outro(app, url("/cdn/outro.mp4?v=2"));
  ASSERT_TRUE(old_copy && new_copy);
  EXPECT_NE(*old_copy, *new_copy);
  EXPECT_EQ(read_file(*old_copy), "old");
  EXPECT_EQ(read_file(*new_copy), "new");
  EXPECT_TRUE(fs::path(*new_copy).filename().string().starts_with("outro_"));

  // Truncates the cached file to 0 bytes. Its name still matches, but an empty copy must not count
  // as cached.
  std::ofstream(*old_copy, std::ios::trunc).close();
  auto refetched = download_dz_outro(app, url("/cdn/outro.mp4?v=1"));
  ASSERT_TRUE(refetched) << refetched.error();
  EXPECT_EQ(read_file(*refetched), "again");
  // Two names, not three: the fetched copy took the place of the emptied one.
  EXPECT_EQ(names_in(folder("outros")).size(), 2u);
}

TEST_F(BrandingCache, FailedDownloadsLeaveNoFile) {
  const std::string big(200'000, 'v');
  // The address is the same for all cases, so a file left by one failure could be served to the
  // next case as a cached copy and turn its expected error into a success.
  const struct {
    Json reply;
    std::string error;  // the whole text, or its start when it ends in ": "
  } cases[] = {
      {{{"status", 404}, {"body", "missing"}}, "Intro download failed with status: 404 Not Found"},
      {{{"status", 200}, {"body", ""}}, "Downloaded intro file is empty"},
      {{{"status", 200}, {"body", big}, {"drop", "during_body"}}, "Failed to read intro bytes: "},
      {{{"status", 302}, {"headers", {{"Location", "http://example.invalid/intro.mp4"}}}, {"body", ""}},
       "Failed to download intro: "},
  };
  for (const auto& c : cases) {
    serve("/cdn/intro.mp4", Json::array({c.reply}));
    auto result = download_dz_intro(app, url("/cdn/intro.mp4"));
    ASSERT_FALSE(result) << c.reply.dump().substr(0, 200);
    // An entry ending in ": " is compared as a prefix only, since the text behind it comes from
    // the network layer.
    if (c.error.ends_with(": ")) {
      EXPECT_TRUE(result.error().starts_with(c.error)) << result.error();
    } else {
      EXPECT_EQ(result.error(), c.error);
    }
    // The message behind << is evaluated only when the check fails, and then the set has a first
    // element to read.
    EXPECT_TRUE(names_in(folder("intros")).empty()) << *names_in(folder("intros")).begin();
  }
}

TEST_F(BrandingCache, OnlyWebAddressesAndBoundedRedirects) {
  // Covers other schemes, plain http to a foreign host, a bare file name and an empty address. All
  // must fail under the same prefix, and the service must not see a request.
  for (const std::string address : {"ftp://127.0.0.1/intro.mp4", "file:///etc/passwd", "http://example.com/intro.mp4",
                                    "intro.mp4", ""}) {
    auto result = download_dz_intro(app, address);
    ASSERT_FALSE(result) << address;
    EXPECT_TRUE(result.error().starts_with("Failed to download intro: ")) << result.error();
  }
  EXPECT_TRUE(service.requests().empty());

  // The Location is relative, so it resolves to the service's own origin and may be followed over
  // plain http.
  serve("/cdn/moved.mp4", Json::array({{{"status", 301}, {"headers", {{"Location", "/cdn/real.mp4"}}}, {"body", ""}}}));
  serve("/cdn/real.mp4", Json::array({{{"body", "real intro"}}}));
  auto moved = download_dz_intro(app, url("/cdn/moved.mp4"));
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(read_file(*moved), "real intro");

  // Twenty replies are more than the client may use, so the loop is ended by its own redirect
  // limit and not by a lack of scripted answers.
  serve("/cdn/loop.mp4", Json::array({{{"status", 302}, {"headers", {{"Location", "/cdn/loop.mp4"}}}, {"body", ""},
                                        {"times", 20}}}));
  auto looping = download_dz_intro(app, url("/cdn/loop.mp4"));
  ASSERT_FALSE(looping);
  EXPECT_EQ(looping.error(), "Failed to download intro: network error: too many redirects");
  // At most the first request and five followed redirects.
  EXPECT_LE(received("/cdn/loop.mp4").size(), 6u);
}

TEST_F(BrandingCache, ConcurrentDownloadsOfOneAddressPublishWholeFiles) {
  // A large body and a delay of 100 ms make the four downloads overlap. Each thread may end up
  // fetching for itself, so the reply is available four times.
  const std::string body(300'000, 'z');
  serve("/cdn/shared.mp4", Json::array({{{"body", body}, {"delay_ms", 100}, {"times", 4}}}));
  std::vector<std::thread> threads;
  // The vector has its full size from the start, so the threads write to separate elements without
  // a lock. The preset error would reveal a result that was not filled in.
  std::vector<CommandResult<std::string>> results(4, common::unexpected(std::string("not run")));
  for (std::size_t i = 0; i < results.size(); ++i) {
    // i is captured by value because the loop changes it while the threads run.
    threads.emplace_back([&, i] { results[i] = download_dz_intro(app, url("/cdn/shared.mp4")); });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& result : results) {
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(*result, *results[0]);
  }
  EXPECT_EQ(read_file(*results[0]), body);
  // One name only: the overlapping downloads must end in a single file and leave no partial ones
  // next to it.
  EXPECT_EQ(names_in(folder("intros")), std::set<std::string>{fs::path(*results[0]).filename().string()});
}

TEST_F(BrandingCache, LogoIsCachedPerAddressForADay) {
  // The second reply for logo-a is for the refresh after a day. If a fresh copy were fetched again
  // too early, "logo A2" would appear in one of the first two ages below.
  serve("/cdn/logo-a.png", Json::array({{{"body", kPng + "logo A"}}, {{"body", kPng + "logo A2"}}}));
  serve("/cdn/logo-b.png", Json::array({{{"body", kPng + "logo B"}}}));
  auto a = download_dz_logo(app, url("/cdn/logo-a.png"));
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(fs::path(*a).parent_path(), folder("logos"));
  EXPECT_EQ(read_file(*a), kPng + "logo A");

  // Another dropzone's logo never comes from the first one's file.
  auto b = download_dz_logo(app, url("/cdn/logo-b.png"));
  ASSERT_TRUE(b) << b.error();
  EXPECT_NE(*b, *a);
  EXPECT_EQ(read_file(*b), kPng + "logo B");

  // Ages are set relative to this one moment. 86,399 seconds is still fresh with about a second to
  // spare, and 86,400, exactly a day, is stale. The stale case has to be last, because it replaces
  // the content the others expect.
  const auto now = fs::file_time_type::clock::now();
  const struct {
    std::chrono::seconds age;
    std::string content;  // after the call
  } ages[] = {
      {std::chrono::seconds(86'399), kPng + "logo A"},
      {std::chrono::seconds(-3'600), kPng + "logo A"},  // dated in the future
      {std::chrono::seconds(86'400), kPng + "logo A2"},
  };
  for (const auto& age : ages) {
    // Subtracting the age of -3,600 puts the file's time an hour ahead; such a copy counts as
    // fresh.
    fs::last_write_time(*a, now - age.age);
    auto again = download_dz_logo(app, url("/cdn/logo-a.png"));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *a);
    EXPECT_EQ(read_file(*again), age.content) << age.age.count();
  }

  // A stale logo stays when its refresh fails, and the next call tries again.
  fs::last_write_time(*a, now - std::chrono::hours(48));
  serve("/cdn/logo-a.png", Json::array({{{"status", 503}, {"body", "busy"}}, {{"body", kPng + "logo A3"}}}));
  auto failed = download_dz_logo(app, url("/cdn/logo-a.png"));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Logo download failed with status: 503 Service Unavailable");
  EXPECT_EQ(read_file(*a), kPng + "logo A2");
  auto retried = download_dz_logo(app, url("/cdn/logo-a.png"));
  ASSERT_TRUE(retried) << retried.error();
  EXPECT_EQ(read_file(*retried), kPng + "logo A3");
}

// Plain http is fetched from the configured service's own origin alone:
// never from another port of this computer, not even through a redirect.
TEST_F(BrandingCache, PlainHttpOnlyFromTheServicesOwnOrigin) {
  LocalServer other;
  const std::string internal = other.url("/internal.txt");
  // The port with its colon, so that the localhost case differs from the service's address in the
  // host name alone.
  const std::string port = service.base_url().substr(service.base_url().rfind(':'));
  // The first address is on the permitted origin and only the redirect leaves it, so the origin
  // has to be checked again at each hop.
  serve("/cdn/moved.png", Json::array({{{"status", 302}, {"headers", {{"Location", internal}}}, {"body", ""},
                                        {"times", 3}}}));
  struct Case {
    BrandingElement element;
    std::string address;
    std::string refused;  // the address the refusal names
  };
  const Case cases[] = {
      {BrandingElement::kLogo, internal, internal},
      {BrandingElement::kIntro, internal, internal},
      {BrandingElement::kOutro, internal, internal},
      {BrandingElement::kLogo, url("/cdn/moved.png"), internal},
      // The service's origin is its exact scheme, host and port.
      {BrandingElement::kLogo, "http://localhost" + port + "/cdn/logo.png", "http://localhost" + port + "/cdn/logo.png"},
  };
  for (const Case& c : cases) {
    // The refusal must name the address that was turned down. In the redirect case that is the
    // target, not the address asked for.
    auto result = download_branding(c.element, c.address, service.base_url());
    ASSERT_FALSE(result) << c.address;
    EXPECT_NE(result.error().find(c.refused + " is refused: only https:// addresses are fetched (plain http:// only "
                                              "from the service at "),
              std::string::npos)
        << result.error();
  }
  // The commands themselves take the process's configured service, which is
  // not that other server either.
  for (auto* command : {&api::download_dz_logo, &api::download_dz_intro, &api::download_dz_outro}) {
    auto result = command(app, internal);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().find(internal + " is refused: only https:// addresses are fetched"), std::string::npos)
        << result.error();
  }
  // No request arrived at all: the refusal comes before a connection is made, not after the body
  // has been read.
  EXPECT_EQ(other.requests(), 0);
  for (const char* name : {"logos", "intros", "outros"}) EXPECT_TRUE(names_in(folder(name)).empty()) << name;
}

// A body is kept only when it is what was asked for; anything else is
// refused and nothing of it stays in the cache folder.
TEST_F(BrandingCache, OnlyTheKindAskedForIsKept) {
  struct Case {
    BrandingElement element;
    const char* served_as;
    std::string body;
    std::optional<fake::Answer> engine;  // the fake engine's answer to the check
    std::string error_end;
    const char* cache;
  };
  // In the first case there is no engine answer, because the missing image header alone must lead
  // to the refusal. The broken logo has a valid header and fails in the engine, and the two videos
  // fail because the engine returns no metadata.
  const Case cases[] = {
      {BrandingElement::kLogo, "/cdn/text.png", "internal secret", std::nullopt, "it is not a PNG or JPEG image", "logos"},
      {BrandingElement::kLogo, "/cdn/broken.png", kPng + "not really", fake::Answer::with_code(-1),
       "the image cannot be decoded (Failed to load image for QR detection)", "logos"},
      {BrandingElement::kIntro, "/cdn/text.mp4", "internal secret", fake::Answer::null_text(),
       "it is not a video (Failed to get video metadata)", "intros"},
      {BrandingElement::kOutro, "/cdn/text.mov", "internal secret", fake::Answer::null_text(),
       "it is not a video (Failed to get video metadata)", "outros"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.served_as);
    if (c.engine) {
      // Logos are checked through the QR entry and videos through the metadata entry, so the
      // answer has to be scripted for the one this kind uses.
      fake::script(c.element == BrandingElement::kLogo ? fake::Entry::detect_qr : fake::Entry::get_video_metadata_json,
                   *c.engine);
    }
    // Everything is served as image/png, the texts and videos too, so the declared content type
    // cannot be what decides.
    serve(c.served_as, Json::array({{{"body", c.body}, {"content_type", "image/png"}}}));
    auto result = download_branding(c.element, url(c.served_as), service.base_url());
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("Refused the ")) << result.error();
    EXPECT_NE(result.error().find(" downloaded from " + url(c.served_as) + ": "), std::string::npos) << result.error();
    EXPECT_TRUE(result.error().ends_with(c.error_end)) << result.error();
    EXPECT_TRUE(names_in(folder(c.cache)).empty()) << *names_in(folder(c.cache)).begin();
  }
}

// A cached copy that is not the kind it stands for (an older build kept
// any body) is fetched again rather than handed to the renderer.
TEST_F(BrandingCache, ACachedCopyOfTheWrongKindIsFetchedAgain) {
  const std::string address = url("/cdn/logo.png");
  fs::create_directories(folder("logos"));
  // Exactly the name the cache looks up for this address; under another one the planted file would
  // simply be ignored.
  const fs::path cached = folder("logos") / ("dz_logo_" + cache_key(address) + ".png");
  // The file is not empty and has just been written, so neither its size nor its age can cause the
  // new download. Only its content can.
  std::ofstream(cached) << "internal secret";
  serve("/cdn/logo.png", Json::array({{{"body", kPng + "logo"}}}));
  auto logo = download_dz_logo(app, address);
  ASSERT_TRUE(logo) << logo.error();
  // The path stays the same: the good logo replaces the planted file instead of being stored
  // beside it.
  EXPECT_EQ(*logo, cached.string());
  EXPECT_EQ(read_file(cached), kPng + "logo");
}

}  // namespace
}  // namespace sorvane::api::testing
