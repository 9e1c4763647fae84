// A re-render over a delivered render: the delivered file stays whole until
// the new one is complete, whether the new one is cancelled or its process
// is killed, and what a killed render left behind is cleared by the next
// render of that output.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "media_fixture.h"
#include "sorvane_engine.h"

namespace sorvane::engine::test {
namespace {
namespace fs = std::filesystem;

// The folder takes the running test's name, so the listings below hold what that test put there.
// It has to be called from inside a test body: outside one, current_test_info() is null.
std::string test_folder() {
  return scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

// A file that cannot be opened reads as an empty string, so a delivered render that vanished fails
// the comparison with its earlier bytes.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Directory order is unspecified, so the names are sorted before comparison. '.' sorts before
// letters, which puts a hidden temporary file ahead of reel.mp4.
std::vector<std::string> sorted_entries(const std::string& folder) {
  std::vector<std::string> names = folder_entries(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// A render long enough to be stopped well before its end: the same 8 s clip
// twenty times over.
struct LongSequence {
  // Must stay declared before `paths`: members are initialised in declaration order, and `paths`
  // holds twenty copies of this string's c_str(). A copied LongSequence would still point into the
  // string of the one it was copied from.
  std::string clip = test::clip({.id = 1, .seconds = 8});
  std::vector<const char*> paths = std::vector<const char*>(20, clip.c_str());
  std::vector<double> starts = std::vector<double>(20, 0.0);
  std::vector<double> durations = std::vector<double>(20, 8.0);

  int32_t render(const std::string& output, native_progress_callback progress) const {
    return native_render_sequence(paths.data(), starts.data(), durations.data(), static_cast<int32_t>(paths.size()),
                                  output.c_str(), false, progress);
  }
};

// The callback gets no context argument, so its state lives here. The exchange sends one cancel
// per render, and the test resets the flag before it renders.
std::atomic<bool> g_cancel_sent{false};
void cancel_once_running(float fraction) {
  if (fraction > 0.0f && !g_cancel_sent.exchange(true)) native_cancel_export();
}

TEST(OutputReplacement, ACancelledReRenderKeepsTheDeliveredRender) {
  const std::string folder = test_folder();
  const std::string output = folder + "/reel.mp4";
  fs::copy_file(clip({.id = 2, .seconds = 1}), output);
  const std::string delivered = file_bytes(output);

  g_cancel_sent = false;
  EXPECT_EQ(LongSequence().render(output, cancel_once_running), -5);
  EXPECT_TRUE(g_cancel_sent);
  EXPECT_EQ(file_bytes(output), delivered);
  EXPECT_EQ(sorted_entries(folder), std::vector<std::string>{"reel.mp4"}) << "no temporary file is left";
}

// Write end of the pipe, set in the child after the fork; the parent keeps -1.
int g_started_pipe = -1;
void tell_parent_once_running(float fraction) {
  static std::atomic<bool> told{false};
  if (fraction > 0.0f && !told.exchange(true)) {
    const char byte = 1;
    (void)!::write(g_started_pipe, &byte, 1);
  }
}

TEST(OutputReplacement, AKilledReRenderKeepsTheDeliveredRenderAndTheNextRenderClearsItsLeftover) {
  const std::string folder = test_folder();
  const std::string output = folder + "/reel.mp4";
  fs::copy_file(clip({.id = 2, .seconds = 1}), output);
  const std::string delivered = file_bytes(output);
  // Built before the fork, so the clip is already generated and the child has nothing to do but
  // render.
  const LongSequence sequence;

  int started[2];
  ASSERT_EQ(::pipe(started), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(started[0]);
    g_started_pipe = started[1];
    sequence.render(output, tell_parent_once_running);
    ::_exit(0);  // finishing at all fails the test below
  }
  ::close(started[1]);
  char byte = 0;
  // Blocks until the child reports progress. Since the parent has closed its own write end, a
  // child that ends early gives 0 here instead of a hang.
  const ssize_t got = ::read(started[0], &byte, 1);
  ::close(started[0]);
  ::kill(child, SIGKILL);
  int status = 0;
  // The child is reaped before the checks on `got` and `status`, so a failed check leaves no
  // zombie behind.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 1) << "the render never reported progress";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the render ended before it was killed";

  EXPECT_EQ(file_bytes(output), delivered) << "the killed render did not touch the delivered one";
  const std::vector<std::string> after_kill = sorted_entries(folder);
  ASSERT_EQ(after_kill.size(), 2u);
  // With two entries, the sorted front is the dot-named leftover and the back is reel.mp4.
  const std::string leftover = after_kill.front();
  EXPECT_TRUE(leftover.starts_with(".reel.mp4.") && leftover.ends_with(".partial")) << leftover;

  // The delivered clip has id 2 and the killed render used id 1, so a mark of 3 can come from this
  // export alone.
  const std::string next = clip({.id = 3, .seconds = 1});
  ASSERT_EQ(native_export_video(next.c_str(), output.c_str(), 0.0, 1.0, false, nullptr), 0);
  EXPECT_EQ(sorted_entries(folder), std::vector<std::string>{"reel.mp4"}) << "the leftover is cleared";
  const std::vector<FrameMark> marks = read_marks(output);
  ASSERT_FALSE(marks.empty());
  EXPECT_EQ(marks.front().clip, 3) << "the completed render replaced the delivered one";
}

}  // namespace
}  // namespace sorvane::engine::test
