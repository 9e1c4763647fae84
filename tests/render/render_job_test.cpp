// Render jobs against the fake engine: the slot, progress, cancels at each
// moment, the outcome checks and a 9:16 reel beside a job.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "../support/scoped_env.h"
#include "../support/temp_folder.h"
#include "engine/fake/fake_engine_control.h"
#include "render/cancel_delivery.h"
#include "render/render_commands.h"
#include "render/render_worker.h"
#include "render/vertical_renders.h"
#include "../support/picking_app_handle.h"
#include "native/render_operations.h"

namespace sorvane::render {
namespace {

namespace fs = std::filesystem;
namespace fake = sorvane::engine::fake;
using fake::Entry;
using state::RenderStatus;

// Where each render entry point takes its output path.
size_t output_argument(Entry entry) {
  // Positions count from 0. For export_video, 0 is the input, 1 the output, 2 the start and 3 the
  // length. The default serves render_sequence_with_music and render_sequence_branded, so an entry
  // with another position needs a case of its own.
  switch (entry) {
    case Entry::export_video: return 1;
    case Entry::render_sequence: return 4;
    case Entry::render_vertical_reel: return 5;
    case Entry::render_vertical_sequence: return 7;
    default: return 9;
  }
}

// An engine success that writes `bytes` to the output, as the engine would.
fake::Answer writes_output(Entry entry, const std::string& bytes = "mp4") {
  fake::Answer answer;
  // The engine call runs after this function has returned, so entry and bytes are captured by
  // value. With empty bytes the file is still created, but with a size of 0, which the outcome
  // checks must tell from a real video.
  answer.effect = [entry, bytes](const fake::Call& call) {
    std::ofstream(*call.text(output_argument(entry))) << bytes;
  };
  return answer;
}

// The job slot belongs to the process, not to this fixture, and SetUp does not free it. A test
// that claims the slot by hand has to finish its job, or the next render in the same process is
// refused as already in progress.
class RenderJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset();
    env.set("HOME", home.path().string());
    env.set("XDG_DATA_HOME", (home.path() / ".local/share").string());
    clip = (home.path() / "clip.mp4").string();
    std::ofstream(clip) << "video";
    output = (home.path() / ".local/share/video.sorvane.desktop/renders/out.mp4").string();
    // render_vertical_reel is left out, so a call to it writes no file until a test scripts one.
    // ReelRefusals relies on that.
    for (Entry e : {Entry::export_video, Entry::render_sequence, Entry::render_sequence_with_music,
                    Entry::render_sequence_branded, Entry::render_vertical_sequence}) {
      fake::script(e, writes_output(e));
    }
  }

  void TearDown() override {
    // The order matters: a render still held in the fake engine would keep its thread from ending
    // and join would wait forever. The fake is reset only when no thread can be inside it any
    // more.
    fake::release_renders();
    for (std::thread& t : threads) t.join();
    fake::reset();
  }

  // Runs detached work on its own thread, as the blocking pool would.
  LaunchDetached launch = [this](DetachedTask task) {
    std::lock_guard lock(threads_mutex);
    threads.emplace_back(std::move(task.run));
  };

  SequenceRenderOptions options(std::vector<ClipInfo> clips = {}) const {
    SequenceRenderOptions o;
    // An empty list here stands for the default clip of 3 s. A test that wants no clips at all
    // must clear the list afterwards.
    o.clips = clips.empty() ? std::vector<ClipInfo>{{clip, 1.0, 4.0, std::nullopt}} : clips;
    o.output_path = output;
    return o;
  }

  // Waits (generously) until the job has an outcome.
  RenderProgressInfo wait_for_outcome() {
    // 2000 waits of 5 ms give the job at least ten seconds. Every status but Processing ends the
    // wait.
    for (int i = 0; i < 2000; ++i) {
      RenderProgressInfo info = get_render_progress();
      if (info.status != RenderStatus::Processing) return info;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // ADD_FAILURE records the failure and goes on. The fatal macros return without a value and
    // cannot be used in a function that returns one.
    ADD_FAILURE() << "the render never ended";
    return get_render_progress();
  }

  testing::TempFolder home;
  testing::ScopedEnv env;
  std::string clip;
  sorvane::testing::PickingAppHandle window;
  std::string output;
  std::mutex threads_mutex;
  std::vector<std::thread> threads;
};

TEST_F(RenderJobTest, BeforeAnyRenderNothingIsReported) {
  EXPECT_EQ(get_render_progress(), (RenderProgressInfo{std::nullopt, 0.0, RenderStatus::Queued, std::nullopt}));
  // A cancel with no job is answered with true and must leave no trace, or it would show as an
  // error or hit the next render.
  EXPECT_TRUE(cancel_render(launch));
  EXPECT_EQ(get_render_progress().error, std::nullopt);
}

TEST_F(RenderJobTest, OneRenderAtATimeWithProgressUntilComplete) {
  // Holding comes before the start. Otherwise the fake render could finish at once, and the second
  // request would find the slot free.
  fake::hold_renders();
  RenderStart job = render_sequence(launch, options());
  ASSERT_TRUE(job) << job.error();
  EXPECT_EQ(job->id.size(), 36u);
  EXPECT_EQ(job->video_path, clip);
  EXPECT_EQ(job->status, RenderStatus::Processing);
  EXPECT_EQ(job->started_at.substr(job->started_at.size() - 6), "+00:00");
  // From here the job is known to be inside the engine, so the refusal and the progress below do
  // not depend on thread timing.
  ASSERT_TRUE(fake::wait_for_held_renders());

  RenderStart second = render_sequence(launch, options());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "A render is already in progress. Cancel it or wait for it to complete.");

  ASSERT_TRUE(fake::report_progress(0.42f));
  EXPECT_EQ(get_render_progress(), (RenderProgressInfo{job->id, 42.0, RenderStatus::Processing, std::nullopt}));

  fake::release_renders();
  EXPECT_EQ(wait_for_outcome(), (RenderProgressInfo{job->id, 100.0, RenderStatus::Complete, std::nullopt}));
  EXPECT_FALSE(fake::only_call(Entry::export_video).flag(4));  // Preview: H.264

  RenderStart next = render_sequence(launch, options());
  ASSERT_TRUE(next);
  EXPECT_NE(next->id, job->id);
  EXPECT_EQ(wait_for_outcome().status, RenderStatus::Complete);
}

TEST_F(RenderJobTest, RefusalsLeaveThePreviousJobVisible) {
  ASSERT_TRUE(render_sequence(launch, options()));
  const RenderProgressInfo done = wait_for_outcome();
  // options() would replace an empty list by its default clip, so the list is cleared on the
  // finished options.
  SequenceRenderOptions empty = options();
  empty.clips.clear();
  EXPECT_EQ(render_sequence(launch, empty).error(), "No clips to render");
  SequenceRenderOptions outside = options();
  outside.output_path = "/etc/out.mp4";
  EXPECT_FALSE(render_sequence(launch, outside));
  // The whole record is compared, with the id and the 100 percent, so a refused request must not
  // have claimed the slot even for a moment that left a mark.
  EXPECT_EQ(get_render_progress(), done);
}

// A render writes only where the page keeps renders: never over a video of
// the operator's in the home folder, nor onto a card.
TEST_F(RenderJobTest, OutputsStayInTheRendersFolder) {
  env.set("SORVANE_VOLUMES_ROOT", (home.path() / "volumes").string());
  fs::create_directories(home.path() / "Videos");
  fs::create_directories(home.path() / "volumes/GOPRO/DCIM");
  const fs::path own = home.path() / "Videos/wedding.mp4";
  std::ofstream(own) << "the operator's own video";
  const std::string data_renders = (home.path() / ".local/share/video.sorvane.desktop/renders").string();
  // The targets are an existing video, a new name in the home folder and a file on a card. Each is
  // tried through three entry points, since each of them has to apply the output check itself or
  // share it.
  for (const fs::path& target : {own, home.path() / "new.mp4", home.path() / "volumes/GOPRO/DCIM/GX019999.mp4"}) {
    SequenceRenderOptions o = options();
    o.output_path = target.string();
    auto started = render_sequence(launch, o);
    ASSERT_FALSE(started) << target;
    EXPECT_EQ(started.error(), "Output path is outside allowed directories: " + target.string());
    RenderOptions single{clip, target.string(), {1.0, 3.0, std::nullopt, std::nullopt, std::nullopt}, std::nullopt,
                         std::nullopt, RenderQuality::Final, false};
    EXPECT_FALSE(render_final(launch, single)) << target;
    EXPECT_FALSE(render_vertical_reel(window, clip, 0, 8, std::nullopt, 0.0, target.string())) << target;
  }
  std::ifstream kept(own);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the operator's own video");
  EXPECT_FALSE(fs::exists(home.path() / "new.mp4"));
  // The refusals come before any engine call, so not even a partial file could have been written.
  EXPECT_TRUE(fake::calls().empty());
  // The allowed folder exists, so the refusals were about the place of the target and not about a
  // lack of usable roots.
  EXPECT_TRUE(fs::is_directory(data_renders));
}

TEST_F(RenderJobTest, CancelBeforeTheWorkerStartsNeverCallsTheEngine) {
  // The launcher only stores the task, which keeps open the moment between the claim of the slot
  // and the start of the worker.
  std::vector<DetachedTask> deferred;
  RenderStart job = render_sequence([&](DetachedTask task) { deferred.push_back(std::move(task)); }, options());
  ASSERT_TRUE(job);
  EXPECT_TRUE(cancel_render(launch));
  // This is the text while the cancel is pending. The job still holds the slot, and the final
  // "Render cancelled" is recorded only when its worker runs and sees the request.
  EXPECT_EQ(get_render_progress().error, "Render cancellation requested");
  deferred.front().run();
  EXPECT_EQ(get_render_progress(), (RenderProgressInfo{job->id, 0.0, RenderStatus::Cancelled, "Render cancelled"}));
  EXPECT_TRUE(fake::calls(Entry::export_video).empty());
}

TEST_F(RenderJobTest, CancelDuringTheRenderStopsTheEngine) {
  fake::hold_renders();
  ASSERT_TRUE(render_sequence(launch, options()));
  ASSERT_TRUE(fake::wait_for_held_renders());
  EXPECT_TRUE(cancel_render(launch));
  // The renders are still held and nobody releases them, so the job can end here only because the
  // cancel reached the engine call.
  const RenderProgressInfo info = wait_for_outcome();
  EXPECT_EQ(info.status, RenderStatus::Cancelled);
  EXPECT_EQ(info.error, "Render cancelled");
}

TEST_F(RenderJobTest, CancelAfterCompletionLeavesTheCompleteJobAlone) {
  ASSERT_TRUE(render_sequence(launch, options()));
  const RenderProgressInfo done = wait_for_outcome();
  ASSERT_EQ(done.status, RenderStatus::Complete);
  EXPECT_TRUE(cancel_render(launch));
  // The record must stay Complete with no error. A cancel kept for later would show here or stop
  // the render started next.
  EXPECT_EQ(get_render_progress(), done);
  ASSERT_TRUE(render_sequence(launch, options()));  // nothing pending cancels the next one
  EXPECT_EQ(wait_for_outcome().status, RenderStatus::Complete);
}

// The engine registers its export only some way into the call; a cancel
// that came first still reaches it once it is there.
TEST_F(RenderJobTest, CancelBeforeTheEngineRegisteredItsExportStillStopsIt) {
  RenderJobState& state = render_job_state();
  ASSERT_TRUE(state.claim("job"));
  // Claim and begin are the steps that come before the engine call. They are made by hand here, so
  // the cancel can be placed exactly between them and the call.
  ASSERT_TRUE(state.begin_job_export("job"));
  fake::hold_renders();
  // The cancel returns at once while its delivery goes on through launch. It has to, because this
  // same thread makes the engine call that is to be stopped.
  EXPECT_TRUE(cancel_render(launch));  // nothing registered yet
  // The fake holds this call and the test thread is blocked in it, so only the delivered cancel
  // can make it return.
  native::Status rendered = native::render_sequence({{clip, 0.0, 1.0}}, output, false);
  state.end_job_export("job");
  ASSERT_FALSE(rendered);
  EXPECT_EQ(rendered.error(), "Export cancelled");
  state.finish_cancelled("job");  // the slot is free for the next case
}

TEST_F(RenderJobTest, AnOldWorkerNeverClearsTheCancelOfANewerJob) {
  RenderJobState& state = render_job_state();
  ASSERT_TRUE(state.claim("old"));
  state.finish("old", {std::nullopt, 100, true});
  ASSERT_TRUE(state.claim("new"));
  state.request_cancel();
  // Both late records carry the id "old" while the slot belongs to "new", so they must be ignored.
  // If they were taken, the new job would look finished and its cancel would be lost.
  state.finish("old", {std::nullopt, 100, true});  // a late record of the old worker
  state.finish_cancelled("old");
  EXPECT_TRUE(state.cancel_requested("new"));
  EXPECT_EQ(state.snapshot().status, SlotCode::processing);
  state.finish_cancelled("new");  // the slot is free for the next case
}

// An engine call that never returns, even after its cancel: the job holds
// the slot only until its cancel is old enough, then the next render starts.
TEST_F(RenderJobTest, AJobThatDoesNotEndAfterItsCancelIsAbandonedForTheNext) {
  // The state reads this variable as its clock, so the test moves time by hand and can check the
  // limit of 30 s to the second without waiting.
  auto now = RenderJobState::Clock::time_point{};
  // A separate state is used, not the one of the process, so the short story of the stuck job does
  // not touch other tests.
  RenderJobState state(std::chrono::seconds(30), [&now] { return now; });
  fake::hold_renders();
  // The worker thread refers to stuck, state and now without copying them, so it must be joined
  // before this test ends.
  RenderWork stuck;
  stuck.job_id = "stuck";
  stuck.options = options();
  ASSERT_TRUE(state.claim("stuck"));
  launch(DetachedTask{[&] { run_render_worker(state, stuck); }, [] {}});
  ASSERT_TRUE(fake::wait_for_held_renders());

  EXPECT_EQ(state.abandon_unresponsive_job(), std::nullopt) << "a render that is not cancelled is never abandoned";
  // A long render is no reason to give up on it. Even after an hour nothing is abandoned, because
  // the time counts from the cancel.
  now += std::chrono::hours(1);
  EXPECT_EQ(state.abandon_unresponsive_job(), std::nullopt);
  // The answer tells the caller that an engine call is running and should be told. The test does
  // not pass the cancel on, so the held call plays an engine that ignores it.
  EXPECT_TRUE(state.request_cancel().engine_export_running);
  now += std::chrono::seconds(29);
  // If this second request restarted the count, the job would be kept until 29 + 30 = 59 s after
  // the first one.
  state.request_cancel();  // asked again: the first request counts
  EXPECT_EQ(state.abandon_unresponsive_job(), std::nullopt);
  EXPECT_FALSE(state.claim("next"));

  // Now exactly 30 s have passed since the first cancel, and that is already enough.
  now += std::chrono::seconds(1);
  EXPECT_EQ(state.abandon_unresponsive_job(), "stuck");
  const JobSnapshot abandoned = state.snapshot();
  EXPECT_EQ(abandoned.status, SlotCode::failed);
  EXPECT_EQ(abandoned.error, kAbandonedRenderText);
  EXPECT_FALSE(abandoned.engine_export_running);

  // The next job gets the slot and its own engine turn; a reel is not held
  // back by the lost call either.
  ASSERT_TRUE(state.claim("next"));
  // A reel waits for a job's running engine call. This would block if the lost call still counted
  // as running.
  state.begin_vertical_export();
  state.end_vertical_export();
  ASSERT_TRUE(state.begin_job_export("next"));

  // The lost call returns at last: its records touch nothing of the next job.
  fake::release_renders();
  // After the join the old worker has made all its late records, so the snapshot below shows their
  // full effect.
  for (std::thread& t : threads) t.join();
  // TearDown joins what is left in the vector, and joining a thread twice throws.
  threads.clear();
  const JobSnapshot next = state.snapshot();
  EXPECT_EQ(next.render_id, "next");
  EXPECT_EQ(next.status, SlotCode::processing);
  EXPECT_TRUE(next.engine_export_running);
  EXPECT_EQ(next.error, std::nullopt);
  state.end_job_export("next");
  state.finish_cancelled("next");
}

// The engine's export failure code with the reason it gives.
fake::Answer refused_with(std::string reason) {
  fake::Answer answer = fake::Answer::with_code(-3);
  answer.text = std::move(reason);
  return answer;
}

TEST_F(RenderJobTest, OutcomesFromTheEngine) {
  struct Case {
    const char* name;
    fake::Answer answer;
    RenderStatus status;
    std::optional<std::string> error;
  };
  // A success code is not believed without a file that has content. The code -3 fails with the
  // engine's reason added after a colon if there is one, while -4 counts as cancelled even though
  // no cancel was asked for.
  const Case cases[] = {
      {"empty output", writes_output(Entry::export_video, ""), RenderStatus::Failed, "Output file not created"},
      {"no output", fake::Answer::with_code(0), RenderStatus::Failed, "Output file not created"},
      {"failed", fake::Answer::with_code(-3), RenderStatus::Failed, "Export failed"},
      {"failed with the engine's reason", refused_with("the output /r/out.mp4 is one of the clips"),
       RenderStatus::Failed, "Export failed: the output /r/out.mp4 is one of the clips"},
      {"cancelled code", fake::Answer::with_code(-4), RenderStatus::Cancelled, "Render cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The output is the same path in each case. A file left by an earlier one could make the "no
    // output" case pass for a written render.
    fs::remove(output);
    fake::script(Entry::export_video, c.answer);
    ASSERT_TRUE(render_sequence(launch, options()));
    const RenderProgressInfo info = wait_for_outcome();
    EXPECT_EQ(info.status, c.status);
    EXPECT_EQ(info.error, c.error);
  }
}

TEST_F(RenderJobTest, RenderPathChoice) {
  const std::string music = (home.path() / "song.mp3").string();
  std::ofstream(music) << "audio";
  fs::create_directory(home.path() / "folder.mp3");
  struct Case {
    const char* name;
    std::optional<std::string> music_path;
    std::optional<std::string> customer;
    size_t clips;
    Entry expected;
  };
  // Music counts only if it is a regular file: a folder or a missing file leads to the plain
  // sequence. A customer name without music is not branded, but it does move a single clip from
  // export_video to render_sequence.
  const Case cases[] = {
      {"one clip, nothing else", std::nullopt, std::nullopt, 1, Entry::export_video},
      {"one clip with music", music, std::nullopt, 1, Entry::render_sequence_with_music},
      {"branding without music", std::nullopt, "Ana", 1, Entry::render_sequence},
      {"music that is a folder", (home.path() / "folder.mp3").string(), std::nullopt, 2, Entry::render_sequence},
      {"missing music", (home.path() / "none.mp3").string(), std::nullopt, 2, Entry::render_sequence},
      {"branded", music, "Ana", 2, Entry::render_sequence_branded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reset also drops the recorded calls, so the count of one below is per case. The previous
    // case waited for its outcome, so no worker is using the fake.
    fake::reset();
    fake::script(c.expected, writes_output(c.expected));
    SequenceRenderOptions o = options(std::vector<ClipInfo>(c.clips, ClipInfo{clip, 0.0, 2.0, std::nullopt}));
    o.music_path = c.music_path;
    o.customer_name = c.customer;
    ASSERT_TRUE(render_sequence(launch, o));
    EXPECT_EQ(wait_for_outcome().status, RenderStatus::Complete);
    EXPECT_EQ(fake::calls().size(), 1u);
    EXPECT_EQ(fake::calls().front().entry, c.expected);
  }
}

TEST_F(RenderJobTest, FadeOutPointAndIntroOutroCounts) {
  SequenceRenderOptions o = options({{clip, 0, 10, "intro"}, {clip, 0, 20, std::nullopt}, {clip, 0, 5, "outro"}});
  // The intro and the middle clip last 10 + 20 = 30 s, and the fade starts 3 s before the outro,
  // at 27. For the single clip of 2 s below the same sum would be -1, and the result is 0 instead.
  EXPECT_EQ(music_fade_out_point(o), 27.0);
  EXPECT_EQ(intro_clip_count(o.clips), 1);
  EXPECT_EQ(outro_clip_count(o.clips), 1);
  EXPECT_EQ(music_fade_out_point(options({{clip, 0, 2, std::nullopt}})), 0.0);
}

TEST_F(RenderJobTest, PreviewAndFinalFixTheirOwnQuality) {
  // Each command is given the opposite quality, Final for the preview and Preview for the final,
  // so the flags below show that the field is overruled.
  RenderOptions o{clip, output, {1.0, 3.0, std::nullopt, std::nullopt, std::nullopt}, std::nullopt, std::nullopt,
                  RenderQuality::Final, false};
  ASSERT_TRUE(render_preview(launch, o));
  wait_for_outcome();
  o.quality = RenderQuality::Preview;
  ASSERT_TRUE(render_final(launch, o));
  wait_for_outcome();
  const auto exports = fake::calls(Entry::export_video);
  ASSERT_EQ(exports.size(), 2u);
  EXPECT_FALSE(exports[0].flag(4));
  EXPECT_TRUE(exports[1].flag(4));
  EXPECT_EQ(exports[0].real(2), 1.0);
  // The trim runs from 1 to 3 s, but the engine takes a start and a length, so this is 3 - 1 = 2
  // and not the end point.
  EXPECT_EQ(exports[0].real(3), 2.0);
}

// A reel started beside a running job waits for the job's engine call, so
// the job's cancel reaches the job and the reel's progress never shows as
// the job's.
TEST_F(RenderJobTest, AReelBesideAJobNeitherTakesItsCancelNorItsProgress) {
  fake::hold_renders();
  RenderStart job = render_sequence(launch, options());
  ASSERT_TRUE(job);
  ASSERT_TRUE(fake::wait_for_held_renders());
  VerticalSequenceRenderOptions reel{{{clip, 0.0, 2.0, std::nullopt, std::nullopt}},
                                     (home.path() / ".local/share/video.sorvane.desktop/renders/reel.mp4").string(), std::nullopt, std::nullopt};
  VerticalAnswer reel_answer = common::unexpected(std::string("not answered"));
  // The call blocks until the reel is done, and here it first waits for the job, so it needs its
  // own thread.
  std::thread reel_thread([&] { reel_answer = render_vertical_sequence(reel); });
  EXPECT_TRUE(cancel_render(launch));
  EXPECT_EQ(wait_for_outcome().status, RenderStatus::Cancelled);
  // Holding is still on when the job has ended, so the reel's own engine call may be held too and
  // must be let go before the join.
  fake::release_renders();
  reel_thread.join();
  ASSERT_TRUE(reel_answer) << reel_answer.error();
  EXPECT_EQ(*reel_answer, reel.output_path);
  // The clip leaves its last value out, and the engine is given 0.5 for it.
  EXPECT_EQ(fake::only_call(Entry::render_vertical_sequence).reals(3), std::vector<double>{0.5});
  // The finished reel must not raise the progress of the cancelled job, which stays where it was.
  EXPECT_EQ(get_render_progress().progress, 0.0);
}

// The 9:16 stage shows how far the reel is: the engine's counter, while
// the reel's engine call runs, and never after it.
TEST_F(RenderJobTest, ProgressTellsHowFarARunningReelIs) {
  EXPECT_EQ(get_render_progress().reel_progress, std::nullopt);
  fake::hold_renders();
  VerticalSequenceRenderOptions reel{{{clip, 0.0, 2.0, std::nullopt, std::nullopt}},
                                     (home.path() / ".local/share/video.sorvane.desktop/renders/reel.mp4").string(),
                                     std::nullopt, std::nullopt};
  VerticalAnswer reel_answer = common::unexpected(std::string("not answered"));
  std::thread reel_thread([&] { reel_answer = render_vertical_sequence(reel); });
  // A std::thread that is destroyed without a join ends the whole program, so the thread is joined
  // before FAIL leaves the test.
  if (!fake::wait_for_held_renders()) {
    reel_thread.join();
    FAIL() << "the reel never reached the engine: " << (reel_answer ? "answered" : reel_answer.error());
  }
  // Zero and no value are different answers: 0.0 says that a reel is running and has just begun.
  EXPECT_EQ(get_render_progress().reel_progress, 0.0);
  ASSERT_TRUE(fake::report_progress(0.42f));
  const RenderProgressInfo running = get_render_progress();
  // The comparison is exact. 0.42f is slightly below 0.42, and widened to double and multiplied by
  // 100 it gives about 41.999999, so the conversion must yield a clean 42.
  EXPECT_EQ(running.reel_progress, 42.0);
  EXPECT_EQ(running.progress, 0.0) << "the reel's percentage is never the job's";
  fake::release_renders();
  reel_thread.join();
  EXPECT_EQ(get_render_progress().reel_progress, std::nullopt);
}

TEST_F(RenderJobTest, ReelRefusals) {
  const std::string reel = (home.path() / ".local/share/video.sorvane.desktop/renders/reel.mp4").string();
  struct Case {
    std::string input;
    double start, duration;
    std::string text;
  };
  // Numbers are shown with two decimals. The last two paths lie in the home folder, which may be
  // read from, so here the answer does tell a missing file from a folder.
  const Case cases[] = {
      {"   ", 0, 8, "Input path is empty"},
      {clip, -0.5, 8, "Negative trim_start: -0.50"},
      {clip, 0, 0, "Invalid trim_duration: 0.00"},
      {(home.path() / "none.mp4").string(), 0, 8, "Input file not found: " + (home.path() / "none.mp4").string()},
      {home.path().string(), 0, 8, "Input path is not a file: " + home.path().string()},
  };
  for (const Case& c : cases) {
    VerticalAnswer answer = render_vertical_reel(window, c.input, c.start, c.duration, std::nullopt, 0.0, reel);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), c.text);
  }
  // What the reel reads must lie inside the roots or what the operator
  // picked, the music as well; whether it exists is not told.
  sorvane::testing::TempFolder elsewhere;
  const std::string outside = (elsewhere.path() / "private.mp4").string();
  std::ofstream(outside) << "video";
  for (const auto& [input, music] : {std::pair<std::string, std::optional<std::string>>{outside, std::nullopt},
                                     {(elsewhere.path() / "none.mp4").string(), std::nullopt},
                                     {clip, outside}}) {
    VerticalAnswer answer = render_vertical_reel(window, input, 0, 8, music, 0.0, reel);
    ASSERT_FALSE(answer) << input;
    // The file that exists and the one that does not get the same text, so the answer does not
    // reveal which is there. With the clip as input, the text names the music instead.
    EXPECT_EQ(answer.error(), "Path is outside allowed directories: " + (input == clip ? *music : input)) << input;
  }
  EXPECT_TRUE(fake::calls(Entry::render_vertical_reel).empty());
  // The same file is accepted once its folder counts as picked. The call then reaches the engine,
  // which reports success without writing, so the text changes to the missing output.
  window.picked = {std::filesystem::canonical(elsewhere.path())};
  EXPECT_EQ(render_vertical_reel(window, outside, 0, 8, std::nullopt, 0.0, reel).error(),
            "Vertical reel output file not created");
  EXPECT_EQ(render_vertical_reel(window, clip, 0, 8, std::nullopt, 0.0, reel).error(), "Vertical reel output file not created");
  // A range the engine refuses is no success, and the answer says why.
  fake::Answer past_end = fake::Answer::with_code(-3);
  past_end.text = "the range starting at 1e+17 s lies past the end of " + clip;
  fake::script(Entry::render_vertical_reel, past_end);
  EXPECT_EQ(render_vertical_reel(window, clip, 1e17, 1, std::nullopt, 0.0, reel).error(),
            "Vertical reel export failed with code: -3: the range starting at 1e+17 s lies past the end of " + clip);
  fake::script(Entry::render_vertical_reel, writes_output(Entry::render_vertical_reel));
  VerticalAnswer written = render_vertical_reel(window, clip, 0, 8, std::nullopt, 0.0, reel);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, reel);
  // An absent track reaches the engine as an absent argument, not as an empty path.
  EXPECT_FALSE(fake::calls(Entry::render_vertical_reel).back().text(3));  // no music
}

}  // namespace
}  // namespace sorvane::render
