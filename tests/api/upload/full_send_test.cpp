// One customer's whole send, each step a `sorvane invoke` of its command as
// the interface runs them: video, reel, photos, posters, then delivery.
#include "upload_fixture.h"
#include "../../support/child_process.h"

#include <gmock/gmock.h>

namespace sorvane::api::upload::testing {
namespace {

using FullSendTest = UploadTest;

// Runs commands of the built program, a new process for each call. Nothing held in memory passes
// from one step to the next; what a later step needs must come from an earlier answer, the disk or
// the service.
class Invoker {
 public:
  Invoker(const fs::path& home, std::string api_url) : home_(home), api_url_(std::move(api_url)) {}

  // The answer as JSON; fails the test on a rejection.
  Json invoke(const std::string& command, const Json& arguments) {
    // Home and data folder point into the test's own folder, which keeps the child away from the
    // settings and data of whoever runs the tests. The address variable sends its requests to the
    // service under test.
    const auto result = sorvane::testing::run_child(
        {std::string(SORVANE_BIN_DIR) + "/sorvane", "invoke", command, arguments.dump()},
        {"HOME=" + home_.string(), "XDG_DATA_HOME=" + (home_ / "data").string(), "SORVANE_API_URL=" + api_url_,
         "PATH=/usr/bin:/bin"});
    // A fatal assertion cannot be used in a function that returns a value, so a rejection is
    // recorded here and the test goes on with a null answer. Output is parsed only after exit code
    // 0.
    EXPECT_EQ(result.exit_code, 0) << command << ": " << result.err;
    return result.exit_code == 0 ? Json::parse(result.out) : Json();
  }

  // The rejection text; fails the test on an answer.
  std::string refusal(const std::string& command, const Json& arguments) {
    const auto result = sorvane::testing::run_child(
        {std::string(SORVANE_BIN_DIR) + "/sorvane", "invoke", command, arguments.dump()},
        {"HOME=" + home_.string(), "XDG_DATA_HOME=" + (home_ / "data").string(), "SORVANE_API_URL=" + api_url_,
         "PATH=/usr/bin:/bin"});
    // A rejection is exit code 1 exactly; a crash or another code fails the check as well.
    EXPECT_EQ(result.exit_code, 1) << command << ": " << result.out;
    // Other lines may come before the rejection on stderr, so the last one is taken. The trailing
    // line breaks go first, or that last line would be empty: "log\n[network] x\n" gives
    // "[network] x".
    std::string text = result.err;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    const auto last_line = text.rfind('\n');
    return last_line == std::string::npos ? text : text.substr(last_line + 1);
  }

 private:
  fs::path home_;
  std::string api_url_;
};

TEST_F(FullSendTest, VideoReelPhotosPostersAndDeliveryThroughTheCommands) {
  const std::string customer = customer_named("Emma Lindqvist");
  // The five files differ in size, so one stored in place of another cannot pass the byte
  // comparisons at the end.
  const fs::path video = make_file("render.mp4", 11 * 1024 * 1024, 1);
  const fs::path reel = make_file("render_social.mp4", 3 * 1024 * 1024, 2);
  const fs::path photo = make_file("still_1.jpg", 40'000, 3);
  const fs::path poster = make_file("poster.jpg", 30'000, 4);
  const fs::path email_poster = make_file("email_poster.jpg", 20'000, 5);
  Invoker sorvane(folder.path(), service.base_url());

  // Video and reel use the same command; their progress ids differ by the ":social" ending, which
  // keeps the two uploads apart.
  const Json uploaded_video = sorvane.invoke("upload_video", {{"customerId", customer}, {"videoPath", video.string()},
                                                              {"authToken", token}, {"progressId", "render:1:kx"}});
  ASSERT_EQ(uploaded_video["success"], true);
  EXPECT_EQ(uploaded_video.begin().key(), "success");
  const Json uploaded_reel = sorvane.invoke("upload_video", {{"customerId", customer}, {"videoPath", reel.string()},
                                                             {"authToken", token}, {"progressId", "render:1:kx:social"}});
  // The inner braces make a JSON array of one path. The answer is an array too, and its first
  // entry is the address of this photo.
  const Json photos = sorvane.invoke("upload_photos_batch", {{"customerId", customer},
                                                             {"photoPaths", {photo.string()}},
                                                             {"authToken", token},
                                                             {"photosPurchasedUpfront", false}});
  // The command for images also answers with its address under "video_url"; the delivery below
  // passes it on as thumbnailUrl.
  const Json poster_url = sorvane.invoke("upload_thumbnail", {{"customerId", customer}, {"imagePath", poster.string()},
                                                              {"variant", "poster"}, {"authToken", token}});
  const Json email_url = sorvane.invoke("upload_thumbnail", {{"customerId", customer},
                                                             {"imagePath", email_poster.string()},
                                                             {"variant", "email"}, {"authToken", token}});
  // Joins the steps: the addresses for video, reel and both posters are the ones the uploads
  // returned, so these uploads must come first. The photos are not passed here; their addresses
  // are checked on the customer instead.
  const Json delivered = sorvane.invoke("mark_video_complete", {{"customerId", customer},
                                                                {"videoUrl", uploaded_video["video_url"]},
                                                                {"authToken", token},
                                                                {"socialVideoUrl", uploaded_reel["video_url"]},
                                                                {"forceNotify", true},
                                                                {"thumbnailUrl", poster_url["video_url"]},
                                                                {"emailThumbnailUrl", email_url["video_url"]}});
  ASSERT_TRUE(delivered.is_object());
  // Forcing gives the forced state even on a first delivery, where nothing had been sent before.
  EXPECT_EQ(delivered["delivery_state"], "notification_queued_force");
  EXPECT_EQ(delivered["notification_enqueued"], true);
  // No error is written as a null value under its key.
  EXPECT_EQ(delivered["delivery_error"], nullptr);
  EXPECT_EQ(delivered["customer"]["video_url"], uploaded_video["video_url"]);

  // Reads the stored files back through the returned addresses, which proves that each address
  // leads to the bytes of its own source file.
  EXPECT_EQ(stored_at(uploaded_video["video_url"]), read_file(video));
  EXPECT_EQ(stored_at(uploaded_reel["video_url"]), read_file(reel));
  EXPECT_EQ(stored_at(photos.at(0)), read_file(photo));
  EXPECT_EQ(stored_at(poster_url["video_url"]), read_file(poster));
  EXPECT_EQ(stored_at(email_url["video_url"]), read_file(email_poster));
  service.with_state([&](devservice::ServiceState& state) {
    // A failed ASSERT inside the lambda leaves the lambda and not the test, but it does protect
    // the index access below it.
    ASSERT_EQ(state.deliveries.size(), 1u);
    EXPECT_EQ(state.deliveries[0]["social_video_url"], uploaded_reel["video_url"]);
    EXPECT_EQ(state.deliveries[0]["email_thumbnail_url"], email_url["video_url"]);
    for (const auto& c : state.customers) {
      // The whole list is compared, so a photo registered twice would fail here.
      if (c.id == customer) EXPECT_EQ(c.photo_urls, std::vector<std::string>{photos.at(0).get<std::string>()});
    }
  });
  // Progress lives in the process that uploaded; a fresh one knows no id.
  EXPECT_EQ(sorvane.invoke("get_upload_progress", {{"progressId", "render:1:kx"}}),
            (Json{{"bytes_uploaded", 0}, {"bytes_total", 0}, {"percent", 0.0}, {"parts_completed", nullptr},
                  {"parts_total", nullptr}}));
}

TEST_F(FullSendTest, RejectionsOfTheSendCarryTheirKind) {
  const std::string customer = customer_named("Emma Lindqvist");
  Invoker sorvane(folder.path(), service.base_url());
  // One request serves all three rejections, so the difference between them lies in the reply or
  // in the address.
  const Json delivery = {{"customerId", customer}, {"videoUrl", "https://media.test/v.mp4"}, {"authToken", token}};
  script("PATCH", "/api/customers/" + customer + "/complete", {{{"status", 401}, {"json", {{"success", false}}}}});
  EXPECT_EQ(sorvane.refusal("mark_video_complete", delivery),
            "[sign-in] Session expired while trying to mark video complete. Sign in again, then retry.");
  // The status is 422, while "401" and "network" appear inside the service's message. The text
  // must come out without a mark.
  script("PATCH", "/api/customers/" + customer + "/complete",
         {{{"status", 422}, {"json", {{"success", false}, {"error", "Video 401 of /network/ refused"}}}}});
  EXPECT_EQ(sorvane.refusal("mark_video_complete", delivery),
            "Failed to mark video complete (422 Unprocessable Entity): Video 401 of /network/ refused");

  // Nothing is expected to listen on port 9, so there is no reply at all and the rejection gets
  // the network mark.
  Invoker unreachable(folder.path(), "http://127.0.0.1:9");
  EXPECT_THAT(unreachable.refusal("mark_video_complete", delivery), ::testing::StartsWith("[network] Network error: "));
}

TEST_F(FullSendTest, CorpusCommandsAnswerThroughInvoke) {
  Invoker sorvane(folder.path(), service.base_url());
  const Json candidate = sorvane.invoke("create_corpus_candidate", {{"data", {{"telemetry_bytes", 10}}}, {"authToken", token}});
  // The address is needed for the upload command below, so the test stops here if it is missing.
  ASSERT_TRUE(candidate.contains("upload_url"));
  // The process's export folder does not exist yet: no sidecar was made.
  const auto refused = sorvane::testing::run_child(
      {std::string(SORVANE_BIN_DIR) + "/sorvane", "invoke", "upload_corpus_telemetry",
       Json{{"uploadUrl", candidate["upload_url"]}, {"filePath", "/etc/passwd"}}.dump()},
      {"HOME=" + folder.path().string(), "XDG_RUNTIME_DIR=" + folder.path().string(), "PATH=/usr/bin:/bin"});
  // The child is given no service address, as the upload takes its URL from the arguments.
  EXPECT_EQ(refused.exit_code, 1);
  // The file named is outside an export folder, but the missing folder is noticed first, so the
  // refusal speaks of the folder and not of the path.
  EXPECT_THAT(refused.err, ::testing::HasSubstr("Telemetry export dir unavailable: "));
}

}  // namespace
}  // namespace sorvane::api::upload::testing
