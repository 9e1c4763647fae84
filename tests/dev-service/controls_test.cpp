// Test controls: the secret, scripted faults, the request log and reset.
#include "service_fixture.h"

#include <chrono>
#include <future>

namespace sorvane::devservice::testing {
namespace {

using DevServiceControls = ServiceTest;

TEST_F(DevServiceControls, ControlsRefuseAMissingOrWrongSecret) {
  for (const char* path : {"/__control/requests", "/__control/state"}) {
    EXPECT_EQ(call("GET", path).status, 403);
    // The real secret with one extra character must fail, so comparing only the beginning would
    // not do.
    EXPECT_EQ(call("GET", path, std::nullopt, "", {{"X-Control-Secret", service.control_secret() + "x"}}).status, 403);
    EXPECT_EQ(control("GET", path).status, 200);
  }
  EXPECT_EQ(call("POST", "/__control/reset").status, 403);
}

TEST_F(DevServiceControls, ScriptedRepliesReplaceTheRouteUntilUsedUp) {
  // Replies are used in the order listed, each as often as its times value says, or once without
  // one. The script thus gives 503, 503, 200 with an empty body, then 401, and the fifth call
  // reaches the real route.
  ASSERT_EQ(control("POST", "/__control/script",
                    Json{{"method", "GET"},
                         {"path", "/api/music_tracks"},
                         {"replies", {{{"status", 503}, {"body", "<html>down</html>"}, {"content_type", "text/html"},
                                       {"headers", {{"Retry-After", "1"}}}, {"times", 2}},
                                      {{"status", 200}, {"body", ""}},
                                      {{"status", 401}, {"json", {{"success", false}, {"error", "Token expired"}}}}}}})
                .status,
            200);
  struct Expected {
    int status;
    std::string body;
  };
  const Expected expected[] = {{503, "<html>down</html>"}, {503, "<html>down</html>"}, {200, ""},
                               {401, R"({"success":false,"error":"Token expired"})"}};
  for (const Expected& e : expected) {
    Answer answer = call("GET", "/api/music_tracks", std::nullopt, token);
    EXPECT_EQ(answer.status, e.status);
    EXPECT_EQ(answer.raw, e.body);
  }
  EXPECT_EQ(call("GET", "/api/music_tracks", std::nullopt, token).json["music_tracks"].size(), 3u);

  // An unknown kind of drop is refused when the script is sent, not later when a request meets it.
  EXPECT_EQ(control("POST", "/__control/script", Json{{"path", "/x"}, {"replies", {{{"drop", "sideways"}}}}}).status, 400);
}

TEST_F(DevServiceControls, ScriptedDropsAndDelaysReachTheClient) {
  // The star stands for the customer id, so one script covers any single customer.
  service.script({{"path", "/api/customers/*"},
                  {"replies", {{{"drop", "before_body"}}, {{"drop", "during_body"}, {"body", R"({"success":true,"customer":{}})"}},
                               {{"delay_ms", 300}, {"json", {{"success", true}}}}}}});
  // Status 0 means that no complete HTTP answer arrived: call() then returns its Answer untouched.
  // A connection cut before the body and one cut within it look the same to the caller.
  EXPECT_EQ(call("GET", "/api/customers/1002", std::nullopt, token).status, 0);
  EXPECT_EQ(call("GET", "/api/customers/1002", std::nullopt, token).status, 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(call("GET", "/api/customers/1002", std::nullopt, token).status, 200);
  // Only a lower bound is checked, as a loaded machine may take longer; the steady clock is not
  // moved by changes to the system time.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST_F(DevServiceControls, APassingReplyLetsTheRouteAnswerAndCountsAsUsed) {
  // A passing reply uses up one of its turns although the real route answers. Two passes are
  // therefore followed by the 503, and after that the script is empty.
  service.script({{"path", "/api/music_tracks"}, {"replies", {{{"pass", true}, {"times", 2}}, {{"status", 503}}}}});
  EXPECT_EQ(call("GET", "/api/music_tracks", std::nullopt, token).json["music_tracks"].size(), 3u);
  EXPECT_EQ(call("GET", "/api/music_tracks", std::nullopt, token).json["music_tracks"].size(), 3u);
  EXPECT_EQ(call("GET", "/api/music_tracks", std::nullopt, token).status, 503);
  EXPECT_EQ(call("GET", "/api/music_tracks", std::nullopt, token).json["music_tracks"].size(), 3u);
}

TEST_F(DevServiceControls, AStalledReplyHoldsUntilReset) {
  service.script({{"path", "/api/render_jobs"}, {"replies", {{{"stall", true}}}}});
  // The call blocks while the reply is held, so it runs on its own thread and leaves this one free
  // to send the reset.
  auto stalled = std::async(std::launch::async, [&] { return call("GET", "/api/render_jobs", std::nullopt, token); });
  // A timeout is the expected outcome here: it shows that the request is still held after half a
  // second.
  EXPECT_EQ(stalled.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
  EXPECT_EQ(control("POST", "/__control/reset").status, 200);
  ASSERT_EQ(stalled.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(stalled.get().status, 0);  // released by closing the connection, never answered
}

TEST_F(DevServiceControls, RequestLogKeepsTargetHeadersAndBody) {
  call("POST", "/api/render_jobs?x=%2F1", Json{{"clip", "a.mp4"}}, token);
  const Json log = control("GET", "/__control/requests").json;
  // The sign-in done in SetUp() does not appear in the log either.
  ASSERT_EQ(log.size(), 1u);  // control requests are not logged
  EXPECT_EQ(log[0]["method"], "POST");
  // The target is logged as it was sent, with %2F still encoded and the query kept.
  EXPECT_EQ(log[0]["target"], "/api/render_jobs?x=%2F1");
  EXPECT_EQ(log[0]["body"], R"({"clip":"a.mp4"})");
  bool has_auth = false;
  // Headers are logged as pairs of name and value; the loop searches them, so their order does not
  // matter.
  for (const Json& h : log[0]["headers"]) has_auth |= h[0] == "Authorization" && h[1] == "Bearer " + token;
  EXPECT_TRUE(has_auth);
}

TEST_F(DevServiceControls, ResetReturnsToTheDemoData) {
  call("POST", "/api/customers", Json{{"name", "Extra"}}, token);
  control("POST", "/__control/customers", Json::array({{{"name", "Seeded"}, {"qr_code", "PLAIN-1"}}}));
  EXPECT_EQ(call("GET", "/api/customers/by_qr/PLAIN-1").status, 200);
  // Eight demo customers plus one added through the API and one seeded through the controls make
  // ten; neither was given a jump date, and both are listed for today.
  EXPECT_EQ(call("GET", "/api/customers?today=true&per_page=100&page=1", std::nullopt, token).json["customers"].size(), 10u);
  control("POST", "/__control/reset");
  EXPECT_EQ(call("GET", "/api/customers/by_qr/PLAIN-1").status, 404);
  // Tokens from before the reset are gone with the rest of the state.
  EXPECT_EQ(call("GET", "/api/current_user", std::nullopt, token).status, 401);
  // A fresh sign-in is needed because the reset has ended the token from SetUp().
  EXPECT_EQ(call("GET", "/api/customers?today=true&per_page=100&page=1", std::nullopt, service.sign_in_demo_operator())
                .json["customers"].size(), 8u);
}

}  // namespace
}  // namespace sorvane::devservice::testing
