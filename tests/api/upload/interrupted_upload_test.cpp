// A multipart upload whose process is killed part-way resumes from its
// state file in the next process: only the missing parts are sent.
#include "api/upload/upload_state.h"
#include "api/upload/video_upload.h"
#include "upload_fixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace sorvane::api::upload::testing {
namespace {

using InterruptedUploadTest = UploadTest;

// Starts `sorvane invoke upload_video` with the test's service and folders.
pid_t start_child_upload(const fs::path& home, const std::string& api_url, const std::string& arguments) {
  std::vector<std::string> words = {std::string(SORVANE_BIN_DIR) + "/sorvane", "invoke", "upload_video", arguments};
  std::vector<std::string> env = {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
                                  "SORVANE_API_URL=" + api_url, "PATH=/usr/bin:/bin"};
  std::vector<char*> argv, envp;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

TEST_F(InterruptedUploadTest, AKilledUploadResumesFromItsStateFile) {
  const std::string customer = customer_named("Emma Lindqvist");
  const fs::path video = make_file("render.mp4", 12 * kPartSize - 1000);
  // The child can never finish: its complete request gets no answer.
  script("POST", "/api/customers/" + customer + "/multipart/complete", Json::array({{{"stall", true}}}));
  const Json arguments = {{"customerId", customer}, {"videoPath", video.string()}, {"authToken", token},
                          {"progressId", "child"}};
  const pid_t child = start_child_upload(folder.path(), service.base_url(), arguments.dump());
  ASSERT_GT(child, 0);

  // Killed once the state file lists two parts.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::optional<MultipartUploadState> seen;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto files = state_files();
    if (files.size() == 1) seen = load_upload_state(files[0]);
    if (seen && seen->completed_parts.size() >= 2) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(seen && seen->completed_parts.size() >= 2) << "the child recorded no parts in time";

  const auto files = state_files();
  ASSERT_EQ(files.size(), 1u);
  const auto left = load_upload_state(files[0]);
  ASSERT_TRUE(left);
  const std::size_t recorded = left->completed_parts.size();
  // Parts the child had in flight may still reach the service after its
  // death: count once the service has seen the last of them.
  std::size_t puts_before = received("PUT", "/storage/").size();
  for (int quiet = 0; quiet < 3 && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t now = received("PUT", "/storage/").size();
    quiet = now == puts_before ? quiet + 1 : 0;
    puts_before = now;
  }
  // The child died before its complete request: its stall is not needed.
  service.with_state([](devservice::ServiceState& state) { state.scripts.clear(); });

  auto resumed = upload_video(settings(), customer, video.string(), token, "resume");
  ASSERT_TRUE(resumed) << resumed.error();
  EXPECT_EQ(stored_at(resumed->video_url), read_file(video));
  EXPECT_EQ(received("PUT", "/storage/").size() - puts_before, 12 - recorded);
  EXPECT_EQ(received("POST", "/api/customers/" + customer + "/multipart/initiate").size(), 1u);
  EXPECT_TRUE(state_files().empty());
}

}  // namespace
}  // namespace sorvane::api::upload::testing
