/*
 * Runs the render job and edit session commands over HTTP and checks both what they answer and
 * what they send. Most tests script a reply for one method and path, run a command with the
 * fixture's connection and token, then compare the answer or the recorded request. Tests of shared
 * behaviour loop over the table from forwarding_commands, so a new payload command gets those
 * checks by adding a row. Where a test counts requests over several calls, it calls reset_service
 * first, because received would otherwise still hold the earlier ones.
 */
#include "api/service_records.h"
#include "customer_service_fixture.h"

#include <functional>

namespace sorvane::api::testing {
namespace {

using Command = std::function<CommandResult<RecordJson>(const ApiConnection&, const std::optional<std::string>&)>;

// The six commands that read a payload, with the route each one asks and
// what each answers without a payload.
struct Forwarding {
  const char* name;
  const char* method;
  const char* path;
  // Member of the reply envelope that holds the payload: singular for one record, plural for a
  // list.
  const char* key;
  // Error text for a refusal that carries no error string of its own.
  const char* fallback;
  // Decides what a missing payload means: an empty array for lists, null for single records.
  bool list;
  // Takes only the connection and the token. Ids, data and filters are bound inside each lambda,
  // so the loops can call every row the same way.
  Command run;
};

std::vector<Forwarding> forwarding_commands() {
  // The lambdas that post this capture it by copy, because they run after this function has
  // returned and a reference would dangle.
  const RecordJson data{{"customer_id", "c-1"}, {"status", "queued"}};
  return {
      {"create_render_job", "POST", "/api/render_jobs", "render_job", "Failed to create render job", false,
       [=](const ApiConnection& api, const auto& token) { return create_render_job(api, data, token); }},
      {"list_render_jobs", "GET", "/api/render_jobs", "render_jobs", "Failed to list render jobs", true,
       [](const ApiConnection& api, const auto& token) { return list_render_jobs(api, std::nullopt, token); }},
      {"update_render_job_status", "PATCH", "/api/render_jobs/j-7/status", "render_job",
       "Failed to update render job", false,
       [=](const ApiConnection& api, const auto& token) { return update_render_job_status(api, "j-7", data, token); }},
      {"save_edit_session", "POST", "/api/edit_sessions", "edit_session", "Failed to save edit session", false,
       [=](const ApiConnection& api, const auto& token) { return save_edit_session(api, data, token); }},
      {"load_edit_session", "GET", "/api/edit_sessions/by_customer/c-1", "edit_session",
       "Failed to load edit session", false,
       [](const ApiConnection& api, const auto& token) { return load_edit_session(api, "c-1", token); }},
      {"list_edit_sessions", "GET", "/api/edit_sessions", "edit_sessions", "Failed to list edit sessions", true,
       [](const ApiConnection& api, const auto& token) { return list_edit_sessions(api, token); }},
  };
}

using ServiceRecords = ServiceClientTest;

TEST_F(ServiceRecords, SuccessEnvelopesAnswerTheirPayloadWhateverTheStatus) {
  // The keys are out of byte order and the values mix integer, fraction, text and null, so sorting
  // or converting on the way back would show.
  const RecordJson record = RecordJson::parse(R"({"z":1,"a":{"n":[1,2.5,"x"]},"ü":null})");
  for (const Forwarding& command : forwarding_commands()) {
    SCOPED_TRACE(command.name);
    const RecordJson none = command.list ? RecordJson::array() : RecordJson(nullptr);
    // The bare 7 beside the record shows that list elements are passed on without a check that
    // they are objects.
    const RecordJson value = command.list ? RecordJson::array({record, 7}) : record;
    const std::string key = command.key;
    const struct {
      int status;
      std::string body;
      RecordJson answer;
    } cases[] = {
        {200, R"({"success":true})", none},
        {500, R"({"success":true,")" + key + R"(":)" + value.dump() + "}", value},
        {404, R"({"success":true,")" + key + R"(":null})", none},
        {200, R"({"success":true,"error":"ignored",")" + key + R"(":)" + value.dump() + "}", value},
        // Given twice: no payload at all.
        {200, R"({"success":true,")" + key + R"(":)" + value.dump() + R"(,")" + key + R"(":)" + value.dump() + "}",
         none},
    };
    // The envelope alone decides here: success true with a payload answers it even under status
    // 500, and an error text beside success true is ignored. For create_render_job the second body
    // reads {"success":true,"render_job":{...}}. A null payload counts as none, so a list command
    // turns it into [].
    for (const auto& c : cases) {
      script(command.method, command.path,
             Json::array({{{"status", c.status}, {"body", c.body}, {"content_type", "application/json"}}}));
      auto answer = command.run(api(), token);
      ASSERT_TRUE(answer) << c.body << " -> " << answer.error();
      EXPECT_EQ(*answer, c.answer) << c.body;
      // Comparing the printed text is stricter than comparing values: 1 and 1.0 are equal as JSON
      // numbers but print differently.
      if (c.answer == value) EXPECT_EQ(answer->dump(), value.dump()) << "key order or values changed";
    }
  }
}

TEST_F(ServiceRecords, ListsAnswerEmptyForAPayloadThatIsNotAList) {
  for (const Forwarding& command : forwarding_commands()) {
    if (!command.list) continue;
    // A payload of the wrong kind is a success with an empty array, not an error, so callers can
    // loop over a list answer without testing its type.
    for (const char* payload : {"null", R"({"id":1})", R"("text")"}) {
      script(command.method, command.path,
             Json::array({{{"body", std::string(R"({"success":true,")") + command.key + "\":" + payload + "}"}}}));
      auto answer = command.run(api(), token);
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ(*answer, RecordJson::array()) << command.name << " " << payload;
    }
  }
}

TEST_F(ServiceRecords, SingleRecordsAnswerAnyValueTheServiceGives) {
  // Each payload is JSON source, so the first includes its own quotes and can be compared directly
  // with dump().
  for (const char* payload : {R"("a text")", "42", "true", "[1]"}) {
    script("GET", "/api/edit_sessions/by_customer/c-1",
           Json::array({{{"body", std::string(R"({"success":true,"edit_session":)") + payload + "}"}}}));
    auto answer = load_edit_session(api(), "c-1", token);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->dump(), payload);
  }
}

TEST_F(ServiceRecords, RefusalsAndUnreadableReplies) {
  for (const Forwarding& command : forwarding_commands()) {
    SCOPED_TRACE(command.name);
    // A reply without success is a refusal even with status 200 and a record in it. For the
    // message, a string in error wins, even an empty one; null falls back to the command's own
    // text, and the errors list is not used. Valid JSON that is not an object, such as [1,2],
    // counts as unreadable. An empty body is a parse error under 200 but names the status under
    // 414 or 503, and blanks with line ends count as empty.
    const struct {
      int status;
      std::string body;
      std::string text;  // the whole error, or its start when `prefix`
      bool prefix;
    } cases[] = {
        {200, R"({"render_job":{},"edit_session":{}})", command.fallback, false},
        {201, R"({"success":false,"error":"Quota reached","errors":["a","b"]})", "Quota reached", false},
        {422, R"({"success":false,"error":null,"errors":["a"]})", command.fallback, false},
        {200, R"({"success":false,"error":""})", "", false},
        {502, "<html><body>Bad gateway</body></html>", "Failed to parse response: ", true},
        {200, "[1,2]", "Failed to parse response: ", true},
        {200, "", "Failed to parse response: ", true},
        // A refusal without a body says its status, not a parse error.
        {414, "", "Server answered 414 URI Too Long with an empty body", false},
        {503, " \r\n", "Server answered 503 Service Unavailable with an empty body", false},
    };
    for (const auto& c : cases) {
      script(command.method, command.path, Json::array({{{"status", c.status}, {"body", c.body}}}));
      auto answer = command.run(api(), token);
      ASSERT_FALSE(answer) << c.body;
      if (c.prefix) {
        EXPECT_EQ(answer.error().rfind(c.text, 0), 0u) << answer.error();
        // The detail after the prefix is not fixed here, but there has to be some.
        EXPECT_GT(answer.error().size(), c.text.size());
      } else {
        EXPECT_EQ(answer.error(), c.text) << c.body;
      }
    }
  }
}

TEST_F(ServiceRecords, DeletesLookOnlyAtTheStatus) {
  const struct {
    const char* path;
    std::function<CommandResult<RecordJson>()> run;
    const char* failure;
  } commands[] = {
      {"/api/render_jobs/j-1", [&] { return delete_render_job(api(), "j-1", token); }, "Failed to delete render job"},
      {"/api/edit_sessions/s-1", [&] { return delete_edit_session(api(), "s-1", token); },
       "Failed to delete edit session"},
  };
  for (const auto& command : commands) {
    // The four replies are used in this order, one per run, and pair with true, true, false, false
    // below. Each body contradicts or obscures its status: HTML under 200 still succeeds, success
    // true under 404 still fails, and "boom" never reaches the caller.
    script("DELETE", command.path,
           Json::array({{{"status", 204}, {"body", ""}},
                        {{"status", 200}, {"body", "<html>not json</html>"}},
                        {{"status", 404}, {"body", R"({"success":true})"}},
                        {{"status", 500}, {"body", R"({"success":false,"error":"boom"})"}}}));
    for (const bool succeeds : {true, true, false, false}) {
      auto answer = command.run();
      if (succeeds) {
        ASSERT_TRUE(answer) << answer.error();
        // A delete has no record to return, so success is a null value rather than an empty
        // object.
        EXPECT_TRUE(answer->is_null());
      } else {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), command.failure);
      }
    }
  }
}

TEST_F(ServiceRecords, BodiesKeepEveryValueWithKeysInByteOrder) {
  // Both object levels have keys out of order, and the integer does not fit in 32 bits, so a
  // narrowing conversion would change the sent text.
  const RecordJson data = RecordJson::parse(
      R"({"zeta":{"b":[3,{"y":1,"x":null}],"a":"ä"},"Alpha":-12345678901234,"beta":1.5e-7,"flag":false})");
  auto created = create_render_job(api(), data, token);
  ASSERT_TRUE(created) << created.error();
  const auto sent = received("/api/render_jobs");
  ASSERT_EQ(sent.size(), 1u);
  // Byte order puts "Alpha" before "beta" because capitals have lower codes. Sorting reaches
  // objects inside arrays, but the array itself keeps its order: 3 stays first.
  EXPECT_EQ(sent[0]["body"].get<std::string>(),
            R"({"Alpha":-12345678901234,"beta":1.5e-7,"flag":false,"zeta":{"a":"ä","b":[3,{"x":null,"y":1}]}})");
  EXPECT_EQ(header(sent[0], "Content-Type"), "application/json");
  // The service's record comes back with what was sent in it.
  for (const auto& [key, value] : data.items()) {
    // Reparsing both sides as nlohmann::json sorts the keys of each, so only the values are
    // compared. The request was sent sorted while data still starts with zeta.
    EXPECT_EQ(nlohmann::json::parse((*created)[key].dump()), nlohmann::json::parse(value.dump())) << key;
  }

  // Any JSON value is posted as it is.
  reset_service();
  script("POST", "/api/render_jobs", Json::array({{{"body", R"({"success":true,"render_job":null})"}}}));
  ASSERT_TRUE(create_render_job(api(), RecordJson("just text"), token));
  EXPECT_EQ(received("/api/render_jobs").back()["body"].get<std::string>(), R"("just text")");
}

TEST_F(ServiceRecords, StatusFilterIsOneEncodedQueryValue) {
  // No filter and an empty filter differ: the first sends no query, the second sends status with
  // an empty value. An unescaped & would start a second parameter and an unescaped # would cut the
  // target short; é is two bytes and becomes %C3%A9.
  const struct {
    std::optional<std::string> status;
    std::string target;
  } cases[] = {
      {std::nullopt, "/api/render_jobs"},
      {"", "/api/render_jobs?status="},
      {"in progress", "/api/render_jobs?status=in%20progress"},
      {"a&b=c#d/é", "/api/render_jobs?status=a%26b%3Dc%23d%2F%C3%A9"},
  };
  for (const auto& c : cases) {
    reset_service();
    ASSERT_TRUE(list_render_jobs(api(), c.status, token));
    const auto sent = received("/api/render_jobs");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["target"].get<std::string>(), c.target);
  }
}

TEST_F(ServiceRecords, TokenIsSentOnlyWhenGiven) {
  // An empty token is treated like a missing one. Sending it would produce a Bearer header with
  // nothing behind it.
  for (const std::optional<std::string>& given : {std::optional<std::string>(), std::optional<std::string>("")}) {
    reset_service();
    auto answer = list_edit_sessions(api(), given);
    ASSERT_FALSE(answer);  // the development service wants a sign-in
    const auto sent = received("/api/edit_sessions");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_FALSE(header(sent[0], "Authorization"));
  }
  reset_service();
  ASSERT_TRUE(list_edit_sessions(api(), token));
  // at(0) is the request made after the reset, so the refused calls above cannot be mistaken for
  // it.
  EXPECT_EQ(header(received("/api/edit_sessions").at(0), "Authorization"), "Bearer " + token);
}

TEST_F(ServiceRecords, IdsStayOnePathSegment) {
  const struct {
    std::function<CommandResult<RecordJson>(const std::string&)> run;
    std::string path_prefix;
  } commands[] = {
      {[&](const std::string& id) { return update_render_job_status(api(), id, RecordJson::object(), token); },
       "/api/render_jobs/"},
      {[&](const std::string& id) { return delete_render_job(api(), id, token); }, "/api/render_jobs/"},
      {[&](const std::string& id) { return load_edit_session(api(), id, token); }, "/api/edit_sessions/by_customer/"},
      {[&](const std::string& id) { return delete_edit_session(api(), id, token); }, "/api/edit_sessions/"},
  };
  for (const auto& command : commands) {
    // These cannot be made harmless by escaping: an empty id would address the whole collection,
    // and dot names are resolved away as path steps. They must fail before anything is sent, which
    // the empty request record confirms.
    for (const char* id : {"", ".", ".."}) {
      reset_service();
      auto answer = command.run(id);
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error().rfind("Invalid ", 0), 0u) << answer.error();
      EXPECT_TRUE(received("/api/").empty()) << "no request for id \"" << id << "\"";
    }
    reset_service();
    (void)command.run("7/../../customers?x=1");
    // The command's answer was discarded, since only the target that went out matters here.
    const auto sent = received("/api/");
    ASSERT_EQ(sent.size(), 1u);
    // Only the start is compared because the status update adds /status after the id. The escaped
    // slashes keep the id in one segment, and the escaped question mark keeps x=1 from becoming a
    // query.
    EXPECT_EQ(sent[0]["target"].get<std::string>().rfind(command.path_prefix + "7%2F..%2F..%2Fcustomers%3Fx%3D1", 0),
              0u)
        << sent[0]["target"];
  }
}

TEST_F(ServiceRecords, EditSessionRoundTripAndACustomerWithoutOne) {
  const RecordJson edit{{"customer_id", "c-42"}, {"clips", {{{"path", "/v/a.mp4"}, {"trim_in", 1.25}}}}};
  // A customer without a session is a success with null, so callers must test for null and not
  // only for an error.
  auto none = load_edit_session(api(), "c-42", token);
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->is_null());

  ASSERT_TRUE(save_edit_session(api(), edit, token));
  auto loaded = load_edit_session(api(), "c-42", token);
  ASSERT_TRUE(loaded) << loaded.error();
  // Just the clips are compared, as the stored record also has fields that were not sent, such as
  // the id used below.
  EXPECT_EQ((*loaded)["clips"], edit["clips"]);

  auto sessions = list_edit_sessions(api(), token);
  ASSERT_TRUE(sessions) << sessions.error();
  ASSERT_EQ(sessions->size(), 1u);
  ASSERT_TRUE(delete_edit_session(api(), (*sessions)[0]["id"].get<std::string>(), token));
  // Deleting the same id again fails, so a repeated delete is not silently accepted.
  auto gone = delete_edit_session(api(), (*sessions)[0]["id"].get<std::string>(), token);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "Failed to delete edit session");
}

TEST_F(ServiceRecords, NoReplyIsANetworkError) {
  // A reply that breaks off before its body is reported as unreadable. "Network error" is kept for
  // the case below, where no connection is made.
  script("GET", "/api/render_jobs", Json::array({{{"drop", "before_body"}}}));
  auto dropped = list_render_jobs(api(), std::nullopt, token);
  ASSERT_FALSE(dropped);
  EXPECT_EQ(dropped.error().rfind("Failed to parse response: ", 0), 0u) << dropped.error();

  // Relies on nothing listening on port 1 of this computer, so connecting fails without the
  // fixture's service being involved.
  const ApiConnection nowhere(std::make_shared<shell::HttpClient>(), "http://127.0.0.1:1");
  for (auto answer : {create_render_job(nowhere, RecordJson::object(), token),
                      delete_edit_session(nowhere, "s-1", token)}) {
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().rfind("Network error: ", 0), 0u) << answer.error();
  }
}

}  // namespace
}  // namespace sorvane::api::testing
