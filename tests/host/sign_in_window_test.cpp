// Signing in from the window `main` on a virtual display, against the real
// development service the core also talks to: the automation hook's token,
// a token the service no longer accepts, a wrong password, then the demo
// operator by hand. Saves a screenshot of the signed-in layout.
#include "page_script.h"
#include "service_window.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace sorvane::host {
namespace {
namespace fs = std::filesystem;
using std::chrono::seconds;

// Waits in the page for `selector`; answers whether it appeared.
std::string wait_for(const std::string& selector) {
  return "const until = Date.now() + 20000;\n"
         "while (Date.now() < until) {\n"
         "  if (document.querySelector(" + nlohmann::json(selector).dump() + ")) return true;\n"
         "  await new Promise((resolve) => setTimeout(resolve, 100));\n"
         "}\n"
         "return false;\n";
}

// Types into the sign-in form as a person would (React sees input events) and submits it.
std::string sign_in_with(const std::string& email, const std::string& password) {
  return R"(
    const type = (placeholder, text) => {
      const field = document.querySelector(`input[placeholder="${placeholder}"]`);
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, text);
      field.dispatchEvent(new Event("input", { bubbles: true }));
    };
    type("Email", )" + nlohmann::json(email).dump() + R"();
    type("Password", )" + nlohmann::json(password).dump() + R"();
    document.querySelector('button[type="submit"]').click();
    return true;
  )";
}

class SignInWindowTest : public testing::ServiceWindowTest {
 protected:
  SignInWindowTest() : ServiceWindowTest("sign_in_window") {}

  // Runs `body` in the page; a throw or time-out fails the test.
  std::string in_page(WebKitWebView* view, const std::string& body) {
    const testing::PageOutcome outcome = testing::run_page_function(view, body, seconds(40));
    EXPECT_TRUE(outcome.finished) << "the page did not finish in time";
    EXPECT_EQ(outcome.error, "");
    return outcome.value;
  }

  bool service_saw(const std::string& method, const std::string& target, const std::string& token) {
    for (const auto& request : service_.requests()) {
      if (request.value("method", "") != method || request.value("target", "") != target) continue;
      for (const auto& header : request["headers"]) {
        if (header[0] == "Authorization" && header[1] == "Bearer " + token) return true;
      }
    }
    return false;
  }
};

TEST_F(SignInWindowTest, TheHarnessTokenAndTheDemoOperatorReachTheSignedInLayout) {
  const std::string harness_token = service_.sign_in_demo_operator();
  ::setenv("SORVANE_HARNESS_TOKEN", harness_token.c_str(), 1);

  testing::CoreWindow window(base_);
  ASSERT_TRUE(window.loaded());
  WebKitWebView* view = window.view();

  // The automation hook: the service checks the token the core handed over.
  ASSERT_EQ(in_page(view, wait_for("[data-screen=\"header\"]")), "true") << "not signed in from the harness token";
  EXPECT_TRUE(service_saw("GET", "/api/current_user", harness_token));

  // The service forgets every session: the reloaded page loses its sign-in.
  ::unsetenv("SORVANE_HARNESS_TOKEN");
  service_.reset();
  ASSERT_TRUE(testing::navigate(view, [&] { webkit_web_view_reload(view); }));
  ASSERT_EQ(in_page(view, wait_for("input[placeholder=\"Password\"]")), "true") << "the sign-in screen did not return";

  const std::string email = service_.options().demo_email;
  in_page(view, sign_in_with(email, "not-the-password"));
  ASSERT_EQ(in_page(view, R"(
    const until = Date.now() + 20000;
    while (Date.now() < until) {
      if (document.body.textContent.includes("Invalid email or password")) return true;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return false;
  )"), "true") << "the service's refusal is not shown";

  in_page(view, sign_in_with(email, service_.options().demo_password));
  ASSERT_EQ(in_page(view, wait_for("[data-screen=\"header\"]")), "true") << "the demo operator did not get in";
  const auto record = nlohmann::json::parse(in_page(view, "return localStorage.getItem('sorvane-auth');"));
  const auto stored = nlohmann::json::parse(record.get<std::string>());
  EXPECT_EQ(stored["state"]["user"]["email"], email);
  EXPECT_EQ(stored["state"]["isAuthenticated"], true);

  // The signed-in layout, for a person to look at.
  bool saved = false;
  struct Shot {
    bool* saved;
    std::string file;
  } request{&saved, (fs::path(SORVANE_BIN_DIR) / "sign_in_window.png").string()};
  webkit_web_view_get_snapshot(
      view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        auto* r = static_cast<Shot*>(data);
        if (cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr)) {
          cairo_surface_write_to_png(surface, r->file.c_str());
          cairo_surface_destroy(surface);
        }
        *r->saved = true;
      },
      &request);
  EXPECT_TRUE(testing::spin_until([&] { return saved; }, seconds(30)));
}

}  // namespace
}  // namespace sorvane::host
