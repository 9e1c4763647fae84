// The dropzone's happy path in the window `main` on a virtual display,
// against the real core and the development service: a demo camera card
// (tools/fixtures/demo_card.mjs) is in the reader at sign-in, is copied and
// matched to its customer, the automatic edit is queued with "Add to Queue",
// rendered, and sent through the photo review; the service then holds the
// delivered video. The same road as tests/browser/dropzone_happy_path.test.mjs.
#include "dev_service/dev_service.h"
#include "host/app_host.h"
#include "host/main_window.h"
#include "page_script.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell/setup_step.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sorvane::host {
namespace {
namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr const char* kCustomer = "Noah Bergström";

// The operator's steps in the page: an async function body returning what it saw.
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
  const text = (wanted) => document.body.innerText.includes(wanted);
  const button = (test) => [...document.querySelectorAll("button")].find(test);
  const seen = {};
  await until("the card's detection", () => text("Card GOPRO_1 detected — copying into Sorvane automatically"), 60000);
  seen.detected = true;
  const queue = await until("Add to Queue", () => button((b) => b.textContent.trim() === "Add to Queue" && !b.disabled), 240000);
  seen.customerShown = text(args.customer);
  queue.click();
  button((b) => b.textContent.trim().startsWith("Queue") && b.classList.contains("header-tab")).click();
  const send = await until("Send", () => button((b) => b.title === `Send to ${args.email}`), 600000);
  send.click();
  const review = await until("the photo review", () => button((b) => b.textContent.trim() === "Send to customer") || "none", 15000);
  if (review !== "none") review.click();
  await until("the delivery", () => text("Email queued for delivery"), 240000);
  seen.delivered = true;
  return seen;
)";

class DropzoneWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display; run under xvfb-run";
    base_ = fs::temp_directory_path() / ("dropzone_window_" + std::to_string(::getpid()));
    fs::create_directories(base_ / "data");
    ::setenv("XDG_DATA_HOME", (base_ / "data").c_str(), 1);
    ::setenv("SORVANE_VOLUMES_ROOT", (base_ / "volumes").c_str(), 1);
    service_.start();
    ::setenv("SORVANE_API_URL", service_.base_url().c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("SORVANE_HARNESS_TOKEN");
    ::unsetenv("SORVANE_VOLUMES_ROOT");
    service_.stop();
    fs::remove_all(base_);
  }

  fs::path base_;
  devservice::DevService service_;
};

TEST_F(DropzoneWindowTest, ACardGoesInAndItsCustomersVideoIsDelivered) {
  const std::string make_card = "node '" + std::string(SORVANE_SOURCE_DIR) + "/tools/fixtures/demo_card.mjs' '" +
                                SORVANE_BIN_DIR + "/sorvane-make-fixture' '" + (base_ / "volumes").string() +
                                "' >/dev/null 2>&1";
  if (std::system(make_card.c_str()) != 0) GTEST_SKIP() << "node, ffmpeg or qrencode could not make the demo card";

  std::string email;
  service_.with_state([&](devservice::ServiceState& state) {
    for (const auto& customer : state.customers) {
      if (customer.name == kCustomer) email = customer.email;
    }
  });
  ASSERT_FALSE(email.empty());

  ::setenv("SORVANE_HARNESS_TOKEN", service_.sign_in_demo_operator().c_str(), 1);
  AppHost host({base_}, UpdaterSettings{});
  AppServer& server = host.start_server(0);
  const shell::ManagedStates states = shell::run_setup_step(base_ / "data" / "app");
  auto dispatcher = std::make_shared<shell::Dispatcher>(shell::command_table(), host.app_handle(), states.http_client);
  host.set_dispatcher([dispatcher](std::string_view name, nlohmann::ordered_json args, shell::AnswerChannel answer) {
    return dispatcher->dispatch(name, std::move(args), std::move(answer));
  });
  MainWindow window(base_ / "webview", server.access().origin(), host.main_loop());
  WebKitWebView* view = window.web_view();
  window.show();
  ASSERT_TRUE(testing::navigate(view, [&] { window.load(server.access().entry_url()); }));

  const nlohmann::json args = {{"customer", kCustomer}, {"email", email}};
  const testing::PageOutcome walked =
      testing::run_page_function(view, "const args = " + args.dump() + ";\n" + kWalk, seconds(840));
  ASSERT_TRUE(walked.finished) << "the walk did not finish in time";
  ASSERT_EQ(walked.error, "");
  const auto seen = nlohmann::json::parse(walked.value);
  EXPECT_EQ(seen["detected"], true);
  EXPECT_EQ(seen["customerShown"], true);
  EXPECT_EQ(seen["delivered"], true);

  std::string status;
  std::string video_url;
  service_.with_state([&](devservice::ServiceState& state) {
    for (const auto& customer : state.customers) {
      if (customer.name == kCustomer) {
        status = customer.video_status;
        video_url = customer.video_url;
      }
    }
  });
  EXPECT_EQ(status, "delivered");
  EXPECT_FALSE(video_url.empty());
}

}  // namespace
}  // namespace sorvane::host
