// upload_video against the local service: single PUTs and resumable
// multipart uploads, with scripted storage and service faults.
#include "api/upload/upload_state.h"
#include "api/upload/video_upload.h"
#include "upload_fixture.h"

#include <gmock/gmock.h>

#include <fstream>

#include <atomic>
#include <thread>

namespace sorvane::api::upload::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using std::chrono::milliseconds;
using VideoUploadTest = UploadTest;

constexpr std::size_t kMiB = 1024 * 1024;

// Gives an empty string when the header is absent; the name must match in case as well.
std::string header_of(const Json& request, const std::string& name) {
  for (const Json& pair : request["headers"]) {
    if (pair[0] == name) return pair[1];
  }
  return "";
}

// The rows sit on both sides of the switch between the two ways of uploading: one byte under
// kPartSize goes as a single PUT without part counts, while exactly kPartSize is already a
// multipart upload of one part.
TEST_F(VideoUploadTest, SmallAndLargeFilesArriveByteForByte) {
  const std::string customer = customer_named("Emma Lindqvist");
  struct Case {
    std::size_t size;
    std::size_t storage_puts;
    std::optional<std::uint64_t> parts;
  };
  // 13 parts: several in flight at once, finishing in any order, over two
  // presign batches, the last part short.
  for (const Case& c : {Case{2 * kMiB, 1, std::nullopt}, Case{12 * kMiB, 3, 3}, Case{kPartSize - 1, 1, std::nullopt},
                        Case{kPartSize, 1, 1}, Case{12 * kPartSize + 777, 13, 13}}) {
    SCOPED_TRACE(c.size);
    // Each row starts from a fresh service, so that the PUT count below covers this file alone.
    // The reset is followed by a new sign-in to get a token for the fresh state.
    service.reset();
    token = service.sign_in_demo_operator();
    const fs::path video = make_file("render-" + std::to_string(c.size) + ".mp4", c.size);
    auto result = upload_video(settings(), customer, video.string(), token, "render:a:1");
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result->success);
    EXPECT_EQ(stored_at(result->video_url), read_file(video));
    EXPECT_EQ(received("PUT", "/storage/").size(), c.storage_puts);
    const UploadProgressInfo progress = get_upload_progress("render:a:1");
    EXPECT_EQ(progress.bytes_uploaded, c.size);
    EXPECT_EQ(progress.percent, 100.0);
    // The progress id is the same in every row, so a single PUT that follows a multipart upload
    // has to clear the old counts: the third row expects none right after the second row ended at
    // 3 of 3.
    EXPECT_EQ(progress.parts_total, c.parts);
    EXPECT_EQ(progress.parts_completed, c.parts);
    EXPECT_TRUE(state_files().empty());
  }
  EXPECT_THAT(log_text(), HasSubstr("single PUT"));
  EXPECT_THAT(log_text(), HasSubstr("multipart (resumable)"));
  // No pause in five uploads means that no request had to be repeated.
  EXPECT_TRUE(waits().empty());
}

TEST_F(VideoUploadTest, SinglePutCarriesTheVideoTypeAndNoSignIn) {
  const fs::path video = make_file("small.mp4", 3000);
  auto result = upload_video(settings(), customer_named("Emma Lindqvist"), video.string(), token, std::nullopt);
  ASSERT_TRUE(result) << result.error();
  const auto puts = received("PUT", "/storage/");
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(header_of(puts[0], "Content-Type"), "video/mp4");
  // The length is announced up front, as a plain byte count of the file.
  EXPECT_EQ(header_of(puts[0], "Content-Length"), "3000");
  // The address itself carries the permission to write, so the sign-in must stay out of the
  // storage request.
  EXPECT_EQ(header_of(puts[0], "Authorization"), "");
  // Without a progress id the upload reports under "__global__".
  EXPECT_EQ(get_upload_progress(std::nullopt).bytes_uploaded, 3000u);
}

TEST_F(VideoUploadTest, SinglePathFailuresGiveTheirTexts) {
  const std::string customer = customer_named("Emma Lindqvist");
  const fs::path video = make_file("small.mp4", 1000);

  // An expired sign-in cannot be cured by repeating the request, so the call must end after one
  // attempt and tell the user what to do.
  script("POST", "/api/customers/" + customer + "/video", Json::array({{{"status", 401}, {"json", {{"success", false}, {"error", "Token expired"}}}}}));
  auto expired = upload_video(settings(), customer, video.string(), token, "x");
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error(),
            "Failed to get upload URL: Session expired while trying to prepare video upload. Sign in again, then retry.");
  EXPECT_EQ(received("POST", "/api/customers/" + customer + "/video").size(), 1u);

  // The 300-byte body checks that the quoted reply is cut to 200 characters, and three refusals
  // use up the three attempts of a single PUT.
  script("PUT", "/storage/*", Json::array({{{"status", 403}, {"body", std::string(300, 'x')}, {"times", 3}}}));
  auto refused = upload_video(settings(), customer, video.string(), token, "x");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Upload failed after 3 attempts: Upload failed (403 Forbidden): " + std::string(200, 'x') +
                                 ". File preserved at: " + video.string());
  // Three attempts have two pauses between them, the second three times the first. The list also
  // covers the expired call above, which must not have waited.
  EXPECT_THAT(waits(), ElementsAre(milliseconds(3000), milliseconds(9000)));
  // The error text promises that the file is preserved, so the rendered video must still be there
  // after the last attempt.
  EXPECT_TRUE(fs::exists(video));
}

TEST_F(VideoUploadTest, FilesThatMustNotBeSentAreRefusedBeforeAnyRequest) {
  const std::string customer = customer_named("Emma Lindqvist");
  const fs::path outside = folder.path() / "elsewhere.mp4";
  std::ofstream(outside) << "secret";
  fs::create_directories(media_dir / "folder.mp4");
  struct Case {
    std::string path;
    std::string error;
  };
  // One row each for a path with nothing there, an existing file outside the allowed roots, and a
  // folder with a video name inside them.
  for (const Case& c : {Case{(media_dir / "gone.mp4").string(),
                             "Rendered video file not found: " + (media_dir / "gone.mp4").string() +
                                 ". The file may have been moved or deleted."},
                        Case{outside.string(), "Path is outside allowed directories: " + outside.string()},
                        Case{(media_dir / "folder.mp4").string(),
                             "Rendered video is not a regular file: " + (media_dir / "folder.mp4").string()}}) {
    auto result = upload_video(settings(), customer, c.path, token, "x");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
  }
  EXPECT_TRUE(received("/api/").size() <= 1u);  // the sign-in only
}

TEST_F(VideoUploadTest, APartThatFailsTwiceIsRetriedAndTheProgressReturnsToItsStart) {
  const std::string customer = customer_named("Emma Lindqvist");
  const fs::path video = make_file("render.mp4", 12 * kMiB);
  // Two different faults in a row: a server error, then a connection dropped while the body is
  // being sent. Both must fall on part 1, as the log lines below expect, so no other part may be
  // sent in between.
  script("PUT", "/storage/*", Json::array({{{"status", 500}, {"times", 1}}, {{"drop", "during_body"}, {"times", 1}}}));
  auto result = upload_video(settings(), customer, video.string(), token, "retry");
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(stored_at(result->video_url), read_file(video));
  // The pause doubles from one retry to the next, and the third attempt succeeds.
  EXPECT_THAT(waits(), ElementsAre(milliseconds(2000), milliseconds(4000)));
  EXPECT_THAT(log_text(), HasSubstr("Retrying part 1 for render.mp4 (attempt 2/5)"));
  EXPECT_THAT(log_text(), HasSubstr("Retrying part 1 for render.mp4 (attempt 3/5)"));
  // The count ends at exactly the file size. Bytes counted during the two failed attempts must
  // have been taken back, or they would be counted twice.
  EXPECT_EQ(get_upload_progress("retry").bytes_uploaded, 12 * kMiB);
}

TEST_F(VideoUploadTest, APartWithoutAnEtagStopsTheCallAndTheNextCallResumes) {
  const std::string customer = customer_named("Emma Lindqvist");
  const fs::path video = make_file("render.mp4", 12 * kMiB);
  // Storage takes the first part but answers without an ETag.
  script("PUT", "/storage/*", Json::array({{{"status", 200}, {"body", ""}, {"times", 1}}}));
  auto missing = upload_video(settings(), customer, video.string(), token, "etag");
  ASSERT_FALSE(missing);
  // Completing a multipart upload needs the ETag of every part, so a part that was accepted
  // without one cannot be recorded as done.
  EXPECT_EQ(missing.error(), "No ETag in upload response");
  // The record stays behind, which is what lets the next call go on, and the empty wait list shows
  // that this fault is not retried within the call.
  ASSERT_EQ(state_files().size(), 1u);
  EXPECT_TRUE(waits().empty());

  // The scripted reply was used up by the first call, so storage answers normally now. The part
  // without an ETag has to be sent again for the bytes to match.
  auto resumed = upload_video(settings(), customer, video.string(), token, "etag");
  ASSERT_TRUE(resumed) << resumed.error();
  EXPECT_EQ(stored_at(resumed->video_url), read_file(video));
  EXPECT_TRUE(state_files().empty());
}

TEST_F(VideoUploadTest, AnExpiredSignInMidUploadKeepsTheUploadForLater) {
  const std::string customer = customer_named("Emma Lindqvist");
  const fs::path video = make_file("render.mp4", 23 * kMiB);  // 5 parts: batches of 10 hold them all
  const std::string presign = "/api/customers/" + customer + "/multipart/presign_parts";
  // The refusal comes when the addresses for the parts are requested, after the upload was started
  // and its state file written.
  script("POST", presign, Json::array({{{"status", 401}, {"json", {{"success", false}, {"error", "expired"}}}}}));
  auto expired = upload_video(settings(), customer, video.string(), token, "auth");
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error(), "Session expired while trying to get presigned upload URLs. Sign in again, then retry.");
  EXPECT_EQ(received("POST", presign).size(), 1u);
  // An expired sign-in is not a reason to give up the upload: aborting here would throw away what
  // the next call needs.
  EXPECT_TRUE(received("POST", "/api/customers/" + customer + "/multipart/abort").empty());
  ASSERT_EQ(state_files().size(), 1u);

  auto resumed = upload_video(settings(), customer, video.string(), token, "auth");
  ASSERT_TRUE(resumed) << resumed.error();
  EXPECT_EQ(stored_at(resumed->video_url), read_file(video));
  // One start request over both calls proves that the second call continued the first upload and
  // did not begin another.
  EXPECT_EQ(received("POST", "/api/customers/" + customer + "/multipart/initiate").size(), 1u);
}

TEST_F(VideoUploadTest, AFinalRefusalAbortsTheUploadAndForgetsIt) {
  const std::string customer = customer_named("Emma Lindqvist");
  const fs::path video = make_file("render.mp4", 6 * kMiB);
  const std::string presign = "/api/customers/" + customer + "/multipart/presign_parts";
  // A 403 from the service is final, unlike the 401 above: the request is not repeated, the upload
  // is aborted at the service and its state file is removed, so a later call starts clean.
  script("POST", presign, Json::array({{{"status", 403}, {"json", {{"success", false}, {"error", "Not yours"}}}}}));
  auto refused = upload_video(settings(), customer, video.string(), token, "final");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Failed to get presigned upload URLs (403 Forbidden): Not yours");
  EXPECT_EQ(received("POST", presign).size(), 1u);
  EXPECT_EQ(received("POST", "/api/customers/" + customer + "/multipart/abort").size(), 1u);
  EXPECT_TRUE(state_files().empty());

  // A 503 may pass, so it is retried until three attempts have failed. The upload is then left in
  // place for a later call.
  script("POST", presign, Json::array({{{"status", 503}, {"body", "{\"success\":false}"}, {"times", 3}}}));
  auto transient = upload_video(settings(), customer, video.string(), token, "final");
  ASSERT_FALSE(transient);
  // One request from the refused call plus three from this one.
  EXPECT_EQ(received("POST", presign).size(), 4u);
  EXPECT_EQ(state_files().size(), 1u);
}

TEST_F(VideoUploadTest, AReRenderAtTheSamePathAndSizeStartsANewUpload) {
  const std::string customer = customer_named("Emma Lindqvist");
  const fs::path video = make_file("render.mp4", 11 * kMiB, 1);
  // The first render's upload stops after part 1.
  script("PUT", "/storage/*", Json::array({{{"status", 200}, {"headers", {{"ETag", "\"0123\""}}}, {"times", 1}},
                                           {{"status", 500}, {"times", 5}}}));
  ASSERT_FALSE(upload_video(settings(), customer, video.string(), token, "rerender"));
  ASSERT_EQ(state_files().size(), 1u);

  // Same path, same size, other bytes, a later modification time.
  make_file("render.mp4", 11 * kMiB, 2);
  // Two writes close together could end up with equal times on a coarse clock, so the difference
  // is made certain. Path and size alone would not tell the two renders apart.
  fs::last_write_time(video, fs::last_write_time(video) + std::chrono::seconds(5));
  auto result = upload_video(settings(), customer, video.string(), token, "rerender");
  ASSERT_TRUE(result) << result.error();
  // Going on from the old record would join part 1 of the first render to the rest of the second,
  // and this comparison would catch it.
  EXPECT_EQ(stored_at(result->video_url), read_file(video));
  EXPECT_EQ(received("POST", "/api/customers/" + customer + "/multipart/initiate").size(), 2u);
  // The upload of the first render is aborted once, so its parts do not stay behind at the
  // service.
  EXPECT_EQ(received("POST", "/api/customers/" + customer + "/multipart/abort").size(), 1u);
}

TEST_F(VideoUploadTest, TheVideoAndTheReelOfOneCustomerUploadAtOnce) {
  const std::string customer = customer_named("Emma Lindqvist");
  const fs::path video = make_file("render.mp4", 16 * kMiB, 3);
  const fs::path reel = make_file("render_social.mp4", 9 * kMiB, 4);
  // Each thread writes only its own result, and both are read after the joins, so they need no
  // lock.
  std::optional<UploadOutcome<UploadResult>> video_result, reel_result;
  // Both threads share one settings object. Its wait callback takes the fixture's mutex, so pauses
  // in both uploads at once would not collide.
  const UploadSettings s = settings();
  std::thread first([&] { video_result = upload_video(s, customer, video.string(), token, "r:1"); });
  std::thread second([&] { reel_result = upload_video(s, customer, reel.string(), token, "r:1:social"); });
  first.join();
  second.join();
  ASSERT_TRUE(*video_result) << video_result->error();
  ASSERT_TRUE(*reel_result) << reel_result->error();
  EXPECT_EQ(stored_at((*video_result)->video_url), read_file(video));
  EXPECT_EQ(stored_at((*reel_result)->video_url), read_file(reel));
  // The state file depends on the video path as well as the customer. With one slot per customer,
  // each upload would take the other's record for an outdated one and abort it.
  EXPECT_TRUE(received("POST", "/api/customers/" + customer + "/multipart/abort").empty());
}

TEST_F(VideoUploadTest, AnOlderAttemptStopsOnceANewerOneTookTheSlot) {
  const std::string customer = customer_named("Emma Lindqvist");
  // Many parts leave time for the takeover to happen before the older attempt is ready to
  // complete.
  const fs::path video = make_file("render.mp4", 12 * kPartSize);
  // A newer attempt takes the slot as soon as the older one recorded a part.
  std::atomic<bool> finished{false};
  std::thread newer([&] {
    while (!finished) {
      const auto files = state_files();
      auto state = files.size() == 1 ? load_upload_state(files[0]) : std::nullopt;
      if (state && !state->completed_parts.empty()) {
        // Only the nonce changes. The upload id and the finished parts stay, just as they would
        // for a newer attempt that resumes the same upload.
        state->owner_nonce = "newer-attempt";
        ASSERT_FALSE(save_upload_state(files[0], *state));
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  auto older = upload_video(settings(), customer, video.string(), token, "older");
  finished = true;
  newer.join();
  ASSERT_FALSE(older);
  EXPECT_EQ(older.error(),
            "Upload slot for customer " + customer + " was taken over by a newer attempt — stopping this task");
  const auto files = state_files();
  ASSERT_EQ(files.size(), 1u);
  // The older attempt must leave the file as it found it, neither removing it nor writing its own
  // nonce back.
  EXPECT_EQ(load_upload_state(files[0])->owner_nonce, "newer-attempt");
  // Both attempts share one upload id, so an abort or a completion by the older one would end the
  // upload under the newer one.
  EXPECT_TRUE(received("POST", "/api/customers/" + customer + "/multipart/abort").empty());
  EXPECT_TRUE(received("POST", "/api/customers/" + customer + "/multipart/complete").empty());
}

TEST_F(VideoUploadTest, ProgressPolledWhileUploadingNeverGoesBackAndReaches100) {
  const std::string customer = customer_named("Emma Lindqvist");
  const fs::path video = make_file("render.mp4", 21 * kMiB);
  std::atomic<bool> finished{false};
  // Only the polling thread touches this list until it is joined, so it needs no lock.
  std::vector<UploadProgressInfo> seen;
  std::thread poller([&] {
    while (!finished) {
      seen.push_back(get_upload_progress("poll"));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more reading after the flag is set, so the list ends with the final state even when the
    // upload finishes between two polls.
    seen.push_back(get_upload_progress("poll"));
  });
  auto result = upload_video(settings(), customer, video.string(), token, "poll");
  // The flag and the join come before the first ASSERT, because an early return with a running
  // thread would end the whole process.
  finished = true;
  poller.join();
  ASSERT_TRUE(result) << result.error();
  ASSERT_FALSE(seen.empty());
  // No faults are scripted here, so no bytes are taken back and the count may only rise. With a
  // retried part it could fall for a moment.
  for (std::size_t i = 1; i < seen.size(); ++i) {
    ASSERT_GE(seen[i].bytes_uploaded, seen[i - 1].bytes_uploaded) << "poll " << i;
    ASSERT_GE(seen[i].percent, seen[i - 1].percent) << "poll " << i;
  }
  EXPECT_EQ(seen.back().percent, 100.0);
  EXPECT_EQ(seen.back().parts_completed, 5u);
}

}  // namespace
}  // namespace sorvane::api::upload::testing
