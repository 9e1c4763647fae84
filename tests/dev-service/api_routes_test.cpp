// Sign-in, the token check, customers (QR lookup, paging) and delivery.
#include "service_fixture.h"

#include <filesystem>
#include <fstream>

namespace sorvane::devservice::testing {
namespace {

using DevServiceApi = ServiceTest;

TEST_F(DevServiceApi, SignInGivesATokenThatSignOutRevokes) {
  const Json credentials = {{"email", service.options().demo_email}, {"password", service.options().demo_password}};
  Answer login = call("POST", "/api/login", credentials);
  ASSERT_EQ(login.status, 200);
  // One token is followed through its whole life: it opens the current user, is handed to logout,
  // and must then get 401 from the call that worked before.
  const std::string issued = login.json["auth_token"];
  EXPECT_EQ(login.json["user"]["dropzone"]["intro_video_url"], service.base_url() + "/media/demo/intro.mp4");

  Answer me = call("GET", "/api/current_user", std::nullopt, issued);
  EXPECT_EQ(me.status, 200);
  EXPECT_EQ(me.json["user"]["email"], service.options().demo_email);

  EXPECT_EQ(call("DELETE", "/api/logout", std::nullopt, issued).status, 200);
  EXPECT_EQ(call("GET", "/api/current_user", std::nullopt, issued).status, 401);

  // The address is a known one and only the password is wrong, yet the message names both fields
  // and does not tell which one failed.
  Answer wrong = call("POST", "/api/login", Json{{"email", service.options().demo_email}, {"password", "nope"}});
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.json["success"], false);
  EXPECT_EQ(wrong.json["error"], "Invalid email or password");
}

// The application's page signs in from its own origin on 127.0.0.1; only
// such local pages may read the answers.
TEST_F(DevServiceApi, LocalPagesMayCallTheServiceAcrossOrigins) {
  struct Case {
    const char* origin;
    bool allowed;
  };
  const Case cases[] = {
      {"http://127.0.0.1:41234", true},
      {"http://localhost:1420", true},
      {"http://[::1]:8080", true},
      {"https://evil.example", false},
      {"http://127.0.0.1.evil.example:80", false},
      {"http://127.0.0.1:", false},
      {"null", false},
  };
  const Json credentials = {{"email", service.options().demo_email}, {"password", service.options().demo_password}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.origin);
    const Answer preflight = call("OPTIONS", "/api/login", std::nullopt, "",
                                  {{"Origin", c.origin}, {"Access-Control-Request-Method", "POST"},
                                   {"Access-Control-Request-Headers", "content-type"}});
    // A refused origin gets the same status as an accepted one, here and for the login below; the
    // difference lies only in the headers, which the browser acts on.
    EXPECT_EQ(preflight.status, 204);
    const Answer login = call("POST", "/api/login", credentials, "", {{"Origin", c.origin}});
    EXPECT_EQ(login.status, 200);
    // The bad token is deliberate: a 401 must carry the origin header as well, or a local page
    // could not read why its call failed.
    const Answer me = call("GET", "/api/current_user", std::nullopt, "bad-token", {{"Origin", c.origin}});
    EXPECT_EQ(me.status, 401);
    for (const Answer* answer : {&preflight, &login, &me}) {
      const auto allowed = answer->headers.find("Access-Control-Allow-Origin");
      if (c.allowed) {
        ASSERT_NE(allowed, answer->headers.end());
        // The answer repeats the caller's own origin, port included, instead of a wildcard.
        EXPECT_EQ(allowed->second, c.origin);
      } else {
        EXPECT_EQ(allowed, answer->headers.end());
      }
    }
    const auto methods = preflight.headers.find("Access-Control-Allow-Methods");
    EXPECT_EQ(methods != preflight.headers.end(), c.allowed);
    if (c.allowed) {
      // The preflight asked only for content-type, but Authorization must be listed too, since a
      // page sends its token in that header after signing in.
      EXPECT_NE(preflight.headers.find("Access-Control-Allow-Headers")->second.find("Authorization"),
                std::string::npos);
    }
  }
}

TEST_F(DevServiceApi, RegistrationChecksEveryFieldAndSignsIn) {
  struct Case {
    const char* name;
    const char* email;
    const char* password;
    const char* confirmation;
    const char* invite;
    int status;
    const char* error;
  };
  // Each refused row breaks one rule and keeps the others, so the error list holds exactly one
  // message; the first has a password of seven characters with a matching confirmation. Only the
  // last row creates an account, which lets the rows before it use the same address.
  const Case cases[] = {
      {"Kim", "kim@example.com", "1234567", "1234567", "DEMO-DZ", 422, "Password is too short (minimum is 8 characters)"},
      {"Kim", "kim@example.com", "12345678", "12345679", "DEMO-DZ", 422, "Password confirmation doesn't match Password"},
      {"Kim", "kim@example.com", "12345678", "12345678", "WRONG", 422, "Invite code is invalid"},
      {"", "kim@example.com", "12345678", "12345678", "DEMO-DZ", 422, "Name can't be blank"},
      {"Kim", "operator@demo.sorvane.test", "12345678", "12345678", "DEMO-DZ", 422, "Email has already been taken"},
      {"Kim", "kim@example.com", "12345678", "12345678", "DEMO-DZ", 201, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error ? c.error : "accepted");
    Answer answer = call("POST", "/api/register",
                         Json{{"name", c.name}, {"email", c.email}, {"password", c.password},
                              {"password_confirmation", c.confirmation}, {"invite_code", c.invite}});
    EXPECT_EQ(answer.status, c.status);
    if (c.error) {
      EXPECT_EQ(answer.json["errors"], Json::array({c.error}));
    } else {
      EXPECT_EQ(answer.json["user"]["dropzone_id"], "1");
      // Registration hands out a working token itself, so no separate login is needed.
      EXPECT_EQ(call("GET", "/api/current_user", std::nullopt, answer.json["auth_token"]).status, 200);
    }
  }
}

TEST_F(DevServiceApi, RoutesThatNeedASignInRefuseAMissingOrUnknownToken) {
  const std::pair<const char*, const char*> routes[] = {
      {"GET", "/api/customers?today=true&per_page=100&page=1"},
      {"GET", "/api/customers/1002"},
      {"PATCH", "/api/customers/1002"},
      {"POST", "/api/customers"},
      {"GET", "/api/render_jobs"},
      {"POST", "/api/edit_sessions"},
      {"GET", "/api/music_tracks"},
      {"POST", "/api/customers/1002/multipart/initiate"},
      {"PATCH", "/api/customers/1002/complete"},
      {"POST", "/api/corpus_candidates"},
  };
  for (const auto& [method, path] : routes) {
    SCOPED_TRACE(std::string(method) + " " + path);
    // With no bearer, call() leaves out the Authorization header, so this line covers a missing
    // token and the next an unknown one. The empty object goes out only with POST and PATCH, as
    // call() sends no body with GET; the 401 must come whatever fields are lacking.
    EXPECT_EQ(call(method, path, Json::object()).status, 401);
    EXPECT_EQ(call(method, path, Json::object(), "not-a-token").status, 401);
  }
}

// The renderer opens a track's `file_url` directly, so a service started
// without its media made up front still hands out only files that exist.
TEST_F(DevServiceApi, MusicTracksPointAtAudioFilesThatExist) {
  // If the media were made at start, the test would no longer show that the listing itself creates
  // the files.
  ASSERT_FALSE(service.options().prepare_media);
  Answer listed = call("GET", "/api/music_tracks", std::nullopt, token);
  ASSERT_EQ(listed.status, 200);
  ASSERT_EQ(listed.json["music_tracks"].size(), 3u);
  for (const Json& track : listed.json["music_tracks"]) {
    const std::filesystem::path file = track["file_url"].get<std::string>();
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    std::string head(12, '\0');
    // An MP4 file begins with a four-byte box size followed by the box type, so bytes 4 to 7 must
    // read ftyp. A missing file or one shorter than 12 bytes stops the test here.
    ASSERT_TRUE(in.read(head.data(), head.size()));
    EXPECT_EQ(head.substr(4, 4), "ftyp");  // an MP4 audio file, not a stub
    // Each track lies exactly one folder below the data directory.
    EXPECT_EQ(file.parent_path().parent_path(), service.data_dir());
  }
  // A second listing reuses the files.
  const auto made = std::filesystem::last_write_time(listed.json["music_tracks"][0]["file_url"].get<std::string>());
  ASSERT_EQ(call("GET", "/api/music_tracks", std::nullopt, token).status, 200);
  // An unchanged write time shows that the first track was not made again.
  EXPECT_EQ(std::filesystem::last_write_time(listed.json["music_tracks"][0]["file_url"].get<std::string>()), made);
}

TEST_F(DevServiceApi, QrLookupNeedsNoSignInAndHidesContactDetails) {
  // No token is passed, so the lookup is open; the same customer read by id with a token does show
  // the e-mail.
  Answer booking = call("GET", "/api/customers/by_qr/SORVANE:1002");
  ASSERT_EQ(booking.status, 200);
  EXPECT_EQ(booking.json["customer"]["name"], "Emma Lindqvist");
  EXPECT_TRUE(booking.json["customer"]["email"].is_null());
  EXPECT_EQ(call("GET", "/api/customers/1002", std::nullopt, token).json["customer"]["email"],
            "emma.lindqvist@example.com");

  // A booking code need not contain the customer's id: this one leads to 1003.
  EXPECT_EQ(call("GET", "/api/customers/by_qr/TANDEM-0917-02").json["customer"]["id"], "1003");

  // A code holding a slash, a question mark and a hash arrives encoded and is
  // matched whole.
  service.with_state([](ServiceState& s) { s.customers.front().qr_code = "A/B?C#D E"; });
  // Decoding gives %2F as slash, %3F as question mark, %23 as hash and %20 as space, so the path
  // yields "A/B?C#D E". Decoding before the path is split would break the code at its slash, and
  // an unencoded question mark would start the query.
  EXPECT_EQ(call("GET", "/api/customers/by_qr/A%2FB%3FC%23D%20E").json["customer"]["id"], "1002");

  Answer missing = call("GET", "/api/customers/by_qr/NOBODY");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.json, (Json{{"success", false}, {"error", "Customer not found"}}));
}

TEST_F(DevServiceApi, DayManifestComesInPagesOfTheAskedSize) {
  // The guests are put straight into the state, which avoids 250 requests. Each takes its id from
  // issue_id(), and the count of distinct ids below relies on these being unique.
  service.with_state([](ServiceState& s) {
    for (int i = 0; i < 250; ++i) {
      CustomerRecord c;
      c.id = s.issue_id();
      c.name = "Guest " + std::to_string(i);
      c.jump_date = "2026-06-14";
      c.dropzone_id = "1";
      s.customers.push_back(c);
    }
  });
  std::vector<std::size_t> sizes;
  std::set<std::string> ids;
  // Pages count from 1. With 250 guests and 100 a page the sizes are 100, 100, 50 and 0: page 4
  // lies past the end and still answers 200 with an empty list and the full total.
  for (int page = 1; page <= 4; ++page) {
    Answer answer = call("GET", "/api/customers?date=2026-06-14&per_page=100&page=" + std::to_string(page),
                         std::nullopt, token);
    ASSERT_EQ(answer.status, 200);
    sizes.push_back(answer.json["customers"].size());
    for (const Json& c : answer.json["customers"]) ids.insert(c["id"].get<std::string>());
    EXPECT_EQ(answer.json["meta"]["total"], 250);
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{100, 100, 50, 0}));
  EXPECT_EQ(ids.size(), 250u);  // no customer twice, none left out

  EXPECT_EQ(call("GET", "/api/customers?today=true&per_page=100&page=1", std::nullopt, token).json["customers"].size(), 8u);
  // A date in another notation is refused, not taken for a day without customers.
  EXPECT_EQ(call("GET", "/api/customers?date=14.06.2026&per_page=100&page=1", std::nullopt, token).status, 422);
}

TEST_F(DevServiceApi, CreatedCustomersGetABookingCodeAndTakeContactUpdates) {
  Answer created = call("POST", "/api/customers", Json{{"name", "Ada"}, {"jump_date", "2026-06-14"}}, token);
  ASSERT_EQ(created.status, 201);
  const std::string id = created.json["customer"]["id"];
  // The code is built from the id the service has just issued, in the same form as the demo
  // customer 1002 has with SORVANE:1002, and it can be looked up at once.
  EXPECT_EQ(created.json["customer"]["qr_code"], "SORVANE:" + id);
  EXPECT_EQ(call("GET", "/api/customers/by_qr/SORVANE:" + id).json["customer"]["name"], "Ada");

  // A name of nothing but white space counts as blank.
  EXPECT_EQ(call("POST", "/api/customers", Json{{"name", " "}}, token).json["errors"], Json::array({"Name can't be blank"}));
  // Spaces around the address are removed before it is stored, while text that is no address at
  // all is refused with 422.
  EXPECT_EQ(call("PATCH", "/api/customers/" + id, Json{{"email", " ada@example.com "}}, token).json["customer"]["email"],
            "ada@example.com");
  EXPECT_EQ(call("PATCH", "/api/customers/" + id, Json{{"email", "not an address"}}, token).status, 422);
  EXPECT_EQ(call("PATCH", "/api/customers/" + id, Json{{"video_status", "editing"}}, token).json["customer"]["video_status"],
            "editing");
  EXPECT_EQ(call("PATCH", "/api/customers/999999", Json{{"video_status", "editing"}}, token).status, 404);
}

TEST_F(DevServiceApi, DeliveryStateFollowsContactAndRepeats) {
  const Json video = {{"video_url", "https://cdn.example/v.mp4"}};
  struct Step {
    const char* customer;
    Json body;
    const char* state;
    bool enqueued;
  };
  // The steps share one service and their order matters: the second is a repeat only because the
  // first has delivered to 1002, and the third sends the same video again but forces a new
  // notification.
  const Step steps[] = {
      {"1002", video, "notification_queued", true},
      {"1002", video, "already_delivered", false},
      {"1002", Json{{"video_url", "https://cdn.example/v.mp4"}, {"force_notify", true}}, "notification_queued_force", true},
      {"1006", video, "uploaded_no_contact", false},  // Maja has no e-mail on file
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.state);
    Answer answer = call("PATCH", std::string("/api/customers/") + step.customer + "/complete", step.body, token);
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.json["delivery_state"], step.state);
    EXPECT_EQ(answer.json["notification_enqueued"], step.enqueued);
    // The video link is stored in every step, even when nobody is notified.
    EXPECT_EQ(answer.json["customer"]["video_url"], "https://cdn.example/v.mp4");
  }
  // Four completions leave two deliveries, one for each step that queued a notification: the first
  // and the forced one.
  EXPECT_EQ(control("GET", "/__control/state").json["deliveries"].size(), 2u);
  // A blank link is refused even for a customer who already has a delivered video.
  EXPECT_EQ(call("PATCH", "/api/customers/1002/complete", Json{{"video_url", " "}}, token).status, 422);
}

TEST_F(DevServiceApi, EditSessionsAreKeptOnePerCustomer) {
  // A customer without a session is answered with a null session.
  EXPECT_TRUE(call("GET", "/api/edit_sessions/by_customer/1002", std::nullopt, token).json["edit_session"].is_null());
  call("POST", "/api/edit_sessions", Json{{"customer_id", "1002"}, {"filming_mode", "handcam"}}, token);
  // The second post for the same customer replaces the first, so the mode read back is combi and
  // the list still holds one entry.
  call("POST", "/api/edit_sessions", Json{{"customer_id", "1002"}, {"filming_mode", "combi"}}, token);
  Answer loaded = call("GET", "/api/edit_sessions/by_customer/1002", std::nullopt, token);
  EXPECT_EQ(loaded.json["edit_session"]["filming_mode"], "combi");
  EXPECT_EQ(call("GET", "/api/edit_sessions", std::nullopt, token).json["edit_sessions"].size(), 1u);
  const std::string id = loaded.json["edit_session"]["id"];
  EXPECT_EQ(call("DELETE", "/api/edit_sessions/" + id, std::nullopt, token).status, 204);
  // Deleting is not repeatable: once the session is gone, the same id gives 404.
  EXPECT_EQ(call("DELETE", "/api/edit_sessions/" + id, std::nullopt, token).status, 404);
}

TEST_F(DevServiceApi, RenderJobsAreFilteredByStatusAndDeletedOnce) {
  Answer created = call("POST", "/api/render_jobs", Json{{"customer_id", "1002"}, {"status", "queued"}}, token);
  ASSERT_EQ(created.status, 201);
  const std::string id = created.json["render_job"]["id"];
  // This job is sent without a status and serves as the contrast: it must be missing from the
  // filtered list but present in the full one.
  call("POST", "/api/render_jobs", Json{{"customer_id", "1003"}}, token);
  Answer updated = call("PATCH", "/api/render_jobs/" + id + "/status", Json{{"status", "complete"}, {"progress", 1}}, token);
  EXPECT_EQ(updated.json["render_job"]["status"], "complete");
  // A status update changes only what it names, so the job still belongs to its customer.
  EXPECT_EQ(updated.json["render_job"]["customer_id"], "1002");

  const Json complete = call("GET", "/api/render_jobs?status=complete", std::nullopt, token).json["render_jobs"];
  ASSERT_EQ(complete.size(), 1u);
  EXPECT_EQ(complete[0]["id"], id);
  EXPECT_EQ(call("GET", "/api/render_jobs", std::nullopt, token).json["render_jobs"].size(), 2u);
  // An update without a status is refused, even for a job that exists.
  EXPECT_EQ(call("PATCH", "/api/render_jobs/" + id + "/status", Json::object(), token).status, 422);

  Answer deleted = call("DELETE", "/api/render_jobs/" + id, std::nullopt, token);
  EXPECT_EQ(deleted.status, 204);
  // A 204 answer carries no body, so a client must not try to parse one.
  EXPECT_EQ(deleted.raw, "");
  EXPECT_EQ(call("DELETE", "/api/render_jobs/" + id, std::nullopt, token).status, 404);
}

TEST_F(DevServiceApi, SupportReportsNeedADescriptionAndAValidTokenWhenOneIsSent) {
  const Json report = {{"description", "Card reader froze"}, {"screenshots", Json::array()}};
  // The token is optional here, but one that is sent has to be valid: a stale token gets 401 and
  // is not treated as an anonymous report.
  EXPECT_EQ(call("POST", "/api/support_reports", report).status, 201);
  EXPECT_EQ(call("POST", "/api/support_reports", report, "stale-token").status, 401);
  EXPECT_EQ(call("POST", "/api/support_reports", Json{{"description", "  "}}, token).status, 422);
  // Of the three posts only the first is kept; the refused ones leave nothing behind.
  EXPECT_EQ(control("GET", "/__control/state").json["support_reports"].size(), 1u);
}

}  // namespace
}  // namespace sorvane::devservice::testing
