// The dropzone's happy path in the window `main` on a virtual display,
// against the real core and the development service: a demo camera card
// (tools/fixtures/demo_card.mjs) is in the reader at sign-in, is copied and
// matched to its customer, the automatic edit is queued with "Add to Queue",
// rendered with the service's music, and sent through the photo review; the
// service then holds the delivered files, byte-equal to the renders on disk.
// The same road as tests/browser/dropzone_happy_path.test.mjs.
#include "page_script.h"
#include "service_window.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>

namespace sorvane::host {
namespace {
namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr const char* kCustomer = "Noah Bergström";

// The operator's steps in the page: an async function body returning what it
// saw. Every wait is on a condition, with room for a loaded machine; the
// render's waits follow its progress and fail once it stops moving.
constexpr const char* kWalk = R"(
  const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  async function until(what, check, ms) {
    const end = Date.now() + ms;
    for (;;) {
      const value = await check();
      if (value) return value;
      if (Date.now() > end) {
        throw new Error(`timed out waiting for ${what}; the page shows: ${document.body.innerText.slice(0, 1500)}`);
      }
      await pause(100);
    }
  }
  // Waits while the reading keeps changing; fails when it stood still for
  // `stallMs`. The 9:16 reel and the stills report no progress to the page,
  // so the bound leaves room for a whole reel on a loaded two-core machine.
  async function whileMoving(what, read, done, stallMs = 300000) {
    let last;
    let movedAt = Date.now();
    for (;;) {
      const reading = JSON.stringify(read() ?? null);
      if (reading !== last) {
        last = reading;
        movedAt = Date.now();
      }
      if (done()) return;
      if (Date.now() - movedAt > stallMs) throw new Error(`${what}: nothing moved for ${stallMs / 1000} s; last seen ${last}`);
      await pause(250);
    }
  }
  // Where the customer's queue item stands, from the live store (the stored queue leaves out progress).
  const standing = () => {
    const live = window.sorvaneStore?.getState().renderQueue.find((entry) => entry.customer?.name === args.customer);
    return live && { status: live.status, progress: live.progress, stage: live.completion_stage, sent: live.sent_at };
  };
  // As shown: headings in capitals read as capitals.
  const text = (wanted) => document.body.innerText.toLowerCase().includes(wanted.toLowerCase());
  const button = (test) => [...document.querySelectorAll("button")].find(test);
  const named = (name) => button((b) => b.textContent.trim() === name && !b.disabled);
  const item = () => JSON.parse(localStorage.getItem("sorvane_render_queue") ?? "[]")
    .find((entry) => entry.customer?.name === args.customer);
  const failed = (entry) => {
    if (entry?.status === "Failed") throw new Error(`the queue item failed: ${entry.error}`);
    return entry;
  };
  const chip = () => [...document.querySelectorAll(".customer-row")]
    .find((row) => row.querySelector(".customer-row-name")?.textContent === args.customer)
    ?.querySelector("[data-chip]")?.dataset.chip;

  await until("the card's detection", () => text("Card GOPRO_1 detected — copying into Sorvane automatically"), 120000);
  await until("the verified copy", () => text("Cards safe — 1 done"), 300000);
  const queue = await until("Add to Queue", () => named("Add to Queue"), 600000);
  const customerShown = text(args.customer);
  queue.click();
  await whileMoving("the render with its stills, reel and posters", standing,
    () => failed(item())?.status === "Complete" && !item().completion_stage);
  button((b) => b.textContent.trim().startsWith("Queue") && b.classList.contains("header-tab")).click();
  (await until("Send", () => button((b) => b.title === `Send to ${args.email}`), 60000)).click();
  // The card's photos go with the video: the review asks first.
  (await until("the photo review", () => named("Send to customer"), 120000)).click();
  await whileMoving("the delivery", standing, () => failed(item())?.sent_at && text("Email queued for delivery"));
  await until("the customer's chip to say delivered", () => chip() === "delivered", 60000);
  const sent = item();
  return {
    customerShown,
    music: sent.music_track?.file_url ?? "",
    files: { video_url: sent.output_path, social_video_url: sent.social_output_path,
             thumbnail_url: sent.thumbnail_path, email_thumbnail_url: sent.email_thumbnail_path },
  };
)";

class DropzoneWindowTest : public testing::ServiceWindowTest {
 protected:
  DropzoneWindowTest() : ServiceWindowTest("dropzone_window") {}
  void SetUp() override {
    ServiceWindowTest::SetUp();
    ::setenv("SORVANE_VOLUMES_ROOT", (base_ / "volumes").c_str(), 1);
    // The walk judges the road to the delivery, not the final encoder.
    ::setenv("SORVANE_HARNESS_RENDER_QUALITY", "preview", 1);
  }
  void TearDown() override {
    ::unsetenv("SORVANE_HARNESS_RENDER_QUALITY");
    ::unsetenv("SORVANE_VOLUMES_ROOT");
    ServiceWindowTest::TearDown();
  }

  devservice::CustomerRecord customer() {
    devservice::CustomerRecord found;
    service_.with_state([&](devservice::ServiceState& state) {
      for (const auto& record : state.customers) {
        if (record.name == kCustomer) found = record;
      }
    });
    return found;
  }

  // What the service hands out at one of its own addresses.
  std::string served(const std::string& url) {
    if (url.rfind(service_.base_url(), 0) != 0) return "not the service's address: " + url;
    httplib::Client client(service_.base_url());
    client.set_read_timeout(60, 0);
    auto reply = client.Get(url.substr(service_.base_url().size()));
    return reply && reply->status == 200 ? reply->body : "no answer at " + url;
  }
};

TEST_F(DropzoneWindowTest, ACardGoesInAndItsCustomersVideoIsDelivered) {
  const std::string make_card = "node '" + std::string(SORVANE_SOURCE_DIR) + "/tools/fixtures/demo_card.mjs' '" +
                                SORVANE_BIN_DIR + "/sorvane-make-fixture' '" + (base_ / "volumes").string() +
                                "' >/dev/null 2>&1";
  if (std::system(make_card.c_str()) != 0) GTEST_SKIP() << "node, ffmpeg or qrencode could not make the demo card";
  const std::string email = customer().email;
  ASSERT_FALSE(email.empty());

  ::setenv("SORVANE_HARNESS_TOKEN", service_.sign_in_demo_operator().c_str(), 1);
  testing::CoreWindow window(base_);
  ASSERT_TRUE(window.loaded());
  WebKitWebView* view = window.view();

  const nlohmann::json args = {{"customer", kCustomer}, {"email", email}};
  const testing::PageOutcome walked =
      testing::run_page_function(view, "const args = " + args.dump() + ";\n" + kWalk, seconds(1500));
  ASSERT_TRUE(walked.finished) << "the walk did not finish in time";
  ASSERT_EQ(walked.error, "");
  const auto seen = nlohmann::json::parse(walked.value);
  EXPECT_EQ(seen["customerShown"], true);
  // The edit's music is the service's track, a file the renderer could open.
  const fs::path music = seen["music"].get<std::string>();
  EXPECT_EQ(music.parent_path().parent_path(), service_.data_dir());
  EXPECT_TRUE(fs::exists(music)) << music;

  const devservice::CustomerRecord delivered = customer();
  EXPECT_EQ(delivered.video_status, "delivered");
  const std::pair<const char*, const std::string*> files[] = {
      {"video_url", &delivered.video_url},
      {"social_video_url", &delivered.social_video_url},
      {"thumbnail_url", &delivered.thumbnail_url},
      {"email_thumbnail_url", &delivered.email_thumbnail_url},
  };
  for (const auto& [field, url] : files) {
    SCOPED_TRACE(field);
    const std::string rendered = testing::read_file(seen["files"][field].get<std::string>());
    ASSERT_FALSE(rendered.empty());
    EXPECT_TRUE(served(*url) == rendered) << *url << " differs from " << seen["files"][field];
  }
  EXPECT_FALSE(delivered.photo_urls.empty());
  for (const std::string& url : delivered.photo_urls) EXPECT_FALSE(served(url).empty()) << url;
}

}  // namespace
}  // namespace sorvane::host
