// How the dispatcher runs commands: inline or on the pools, that a poll is
// not starved by blocking tasks, and that every request gets an answer.
#include "dispatch_test_support.h"
#include "shell/command_texts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace sorvane::shell {
namespace {

using namespace std::chrono_literals;
using testing::call;
using testing::NullAppHandle;

// A gate that blocked handlers wait at until the test opens it.
class Gate {
 public:
  // Counts the caller as waiting, then blocks until the gate is open. The open flag stays set, so
  // a handler that arrives after opening passes straight through.
  void pass() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    // The test and the handlers wait on the same condition variable for different conditions, so
    // all of them are woken and each checks its own.
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  // Waits until `count` handlers wait at the gate; false after 10 s.
  bool wait_for_waiting(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return waiting_ >= count; });
  }
  // Setting the flag under the mutex keeps a handler from missing the wake-up between checking the
  // flag and going to sleep.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  // Counts arrivals and does not go down when handlers leave, which is why the wait compares with
  // "at least".
  int waiting_ = 0;
  bool open_ = false;
};

TEST(DispatcherRuntime, PollAnswersWhileEightBlockingTasksRunOnATwoCoreSizing) {
  Gate gate;
  const CommandTable table = {
      command("long_blocking_work", Runs::kBlockingTask, [&gate] { gate.pass(); }),
      command("get_render_progress", Runs::kTask, [] { return 42; }),
  };
  NullAppHandle app;
  Dispatcher dispatcher(table, app, nullptr, RuntimeSizing::for_processors(2));

  // One future per request, so that each of the eight answers can be checked separately after the
  // gate opens.
  std::vector<std::future<Answer>> blocked;
  for (int i = 0; i < 8; ++i) {
    auto answered = std::make_shared<std::promise<Answer>>();
    blocked.push_back(answered->get_future());
    ASSERT_TRUE(dispatcher.dispatch("long_blocking_work", ArgumentJson::object(),
                                    [answered](Answer a) { answered->set_value(std::move(a)); }));
  }
  // All eight hold a thread at once: the blocking pool grew past two.
  ASSERT_TRUE(gate.wait_for_waiting(8));

  // The gate is still closed here, so the eight handlers keep their threads. The poll can answer
  // within two seconds only if it runs on a thread that blocking tasks cannot occupy.
  const auto poll = call(dispatcher, "get_render_progress", "{}", 2s);
  ASSERT_TRUE(poll.has_value());
  EXPECT_TRUE(poll->resolved);
  EXPECT_EQ(poll->value, 42);

  gate.open();
  for (auto& answer : blocked) {
    ASSERT_EQ(answer.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(answer.get().resolved);
  }
}

TEST(DispatcherRuntime, SynchronousCommandAnswersOnTheCallingThreadBeforeReturning) {
  // Plain variables without a lock are enough here because handler and callback are both expected
  // to run on this thread, before dispatch returns.
  std::thread::id ran_on;
  const CommandTable table = {
      command("get_harness_auth", Runs::kSynchronous,
              [&ran_on] { ran_on = std::this_thread::get_id(); }),
  };
  NullAppHandle app;
  Dispatcher dispatcher(table, app, nullptr, RuntimeSizing::for_processors(2));
  bool answered = false;
  ASSERT_TRUE(dispatcher.dispatch("get_harness_auth", ArgumentJson::object(),
                                  [&answered](Answer a) { answered = a.resolved; }));
  EXPECT_TRUE(answered);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(DispatcherRuntime, UnknownNamesAreNotHandledAndTheChannelIsUntouched) {
  const CommandTable table = {command("log_frontend", Runs::kSynchronous, [] {})};
  NullAppHandle app;
  Dispatcher dispatcher(table, app, nullptr, RuntimeSizing::for_processors(2));
  // Names must match exactly: a different capital, a trailing blank, an empty name and a trailing
  // newline are each refused. Refusal is told by the return value alone, and the callback stays
  // uncalled.
  for (const char* name : {"Log_frontend", "log_frontend ", "", "log_frontend\n"}) {
    bool touched = false;
    EXPECT_FALSE(dispatcher.dispatch(name, ArgumentJson::object(), [&](Answer) { touched = true; }))
        << name;
    EXPECT_FALSE(touched);
  }
  // The two blanks are intended: one belongs to the name "log_frontend " and the other separates
  // the name from "not found". The name is quoted back untrimmed.
  EXPECT_EQ(command_not_found_text("log_frontend "), "Command log_frontend  not found");
}

TEST(DispatcherRuntime, HandlerThatThrowsIsAnsweredWithAnErrorText) {
  // One throwing handler for each way of running. An exception that left a pool thread's function
  // would end the process, so it has to be turned into an answer first. The last handler throws an
  // int, which has no what() text and is therefore reported as "unknown error".
  const CommandTable table = {
      command("sync_throws", Runs::kSynchronous,
              []() -> int { throw std::runtime_error("disk on fire"); }),
      command("task_throws", Runs::kTask, []() -> int { throw std::logic_error("bad state"); }),
      command("blocking_throws_anything", Runs::kBlockingTask, []() -> int { throw 42; }),
  };
  NullAppHandle app;
  Dispatcher dispatcher(table, app, nullptr, RuntimeSizing::for_processors(2));
  const struct {
    const char* command;
    const char* rejection;
  } cases[] = {
      {"sync_throws", "Command sync_throws failed: disk on fire"},
      {"task_throws", "Command task_throws failed: bad state"},
      {"blocking_throws_anything", "Command blocking_throws_anything failed: unknown error"},
  };
  for (const auto& c : cases) {
    const auto answer = call(dispatcher, c.command, "{}");
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->resolved);
    EXPECT_EQ(answer->value, c.rejection);
  }
  // The pools survived the throws.
  EXPECT_EQ(call(dispatcher, "task_throws", "{}")->value, "Command task_throws failed: bad state");
}

TEST(DispatcherRuntime, HandlerErrorTextRejectsUnchanged) {
  using Fallible = common::Expected<std::vector<double>, std::string>;
  // A handler can report failure in two ways, by returning a rejection or by returning the error
  // side of an Expected. Both texts must reach the caller as they are, without the "Command ...
  // failed:" wording that thrown exceptions get.
  const CommandTable table = {
      command("fails", Runs::kBlockingTask, [] { return reject("Photo not found: /x.jpg"); }),
      command("fails_typed", Runs::kBlockingTask,
              []() -> Fallible { return common::unexpected(std::string("Upload failed: 503")); }),
      command("succeeds_typed", Runs::kBlockingTask, []() -> Fallible {
        return std::vector<double>{5, 0.5};
      }),
  };
  NullAppHandle app;
  Dispatcher dispatcher(table, app, nullptr, RuntimeSizing::for_processors(1));
  const auto fails = call(dispatcher, "fails", "{}");
  EXPECT_FALSE(fails->resolved);
  EXPECT_EQ(fails->value, "Photo not found: /x.jpg");
  const auto fails_typed = call(dispatcher, "fails_typed", "{}");
  EXPECT_FALSE(fails_typed->resolved);
  EXPECT_EQ(fails_typed->value, "Upload failed: 503");
  const auto succeeds_typed = call(dispatcher, "succeeds_typed", "{}");
  EXPECT_TRUE(succeeds_typed->resolved);
  EXPECT_EQ(succeeds_typed->value, ArgumentJson::parse("[5.0,0.5]"));
}

TEST(DispatcherRuntime, ShutdownAnswersQueuedTasksAndWaitsForRunningOnes) {
  Gate gate;
  const CommandTable table = {
      command("holds_the_worker", Runs::kTask, [&gate] { gate.pass(); }),
      command("queued", Runs::kTask, [] { return 1; }),
  };
  NullAppHandle app;
  // Held by pointer so that the test can choose the moment of destruction, which is the shutdown
  // being tested.
  auto dispatcher = std::make_unique<Dispatcher>(table, app, nullptr, RuntimeSizing::for_processors(1));

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Answer> answers;
  // Answers arrive from the worker as well as from the thread that shuts the dispatcher down, so
  // the list is guarded by the mutex.
  auto collect = [&](Answer a) {
    std::lock_guard lock(mutex);
    answers.push_back(std::move(a));
    changed.notify_all();
  };
  dispatcher->dispatch("holds_the_worker", ArgumentJson::object(), collect);
  // The first command must be running before the others are sent. With the sizing for one
  // processor it then occupies the worker, and the three later commands stay in the queue.
  ASSERT_TRUE(gate.wait_for_waiting(1));
  for (int i = 0; i < 3; ++i) dispatcher->dispatch("queued", ArgumentJson::object(), collect);

  // Destruction waits for the running handler, and that handler waits for the gate this thread
  // opens further down. Resetting the dispatcher on this thread would therefore deadlock.
  std::thread closing([&] { dispatcher.reset(); });
  {
    std::unique_lock lock(mutex);
    // Exactly three answers can arrive while the gate is closed, namely the rejections of the
    // queued commands. The held command has not finished, so its answer is not among them.
    ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return answers.size() == 3; }));
    for (const auto& answer : answers) {
      EXPECT_FALSE(answer.resolved);
      EXPECT_EQ(answer.value, command_abandoned_text("queued"));
    }
  }
  gate.open();
  closing.join();
  // The closing thread has been joined, so the list can be read without the lock. Three rejections
  // plus the held command make four, and the held command's success comes last because its gate
  // opened after the others were checked.
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_TRUE(answers.back().resolved);
}

TEST(DispatcherRuntime, CommandStartsWorkThatOutlivesItsRequest) {
  // Declared before the dispatcher so that it is destroyed after it; the spawned work still refers
  // to this promise once the request has been answered.
  std::promise<int> worker_done;
  const CommandTable table = {
      command("render_sequence", Runs::kBlockingTask,
              [&worker_done](TaskRuntime& runtime) {
                // The handler hands the work to the runtime and returns the job name without
                // waiting for it. The runtime reference comes from the task_runtime argument
                // below, not from the request's JSON.
                runtime.spawn_blocking({[&worker_done] { worker_done.set_value(7); }, nullptr});
                return std::string("job-1");
              },
              task_runtime),
  };
  NullAppHandle app;
  Dispatcher dispatcher(table, app, nullptr, RuntimeSizing::for_processors(2));
  EXPECT_EQ(call(dispatcher, "render_sequence", "{}")->value, "job-1");
  // The work may already have finished by now. The promise keeps its value, so taking the future
  // late loses nothing.
  auto done = worker_done.get_future();
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(done.get(), 7);
}

TEST(DispatcherRuntime, IdleBlockingThreadsEndAfterTheirKeepAlive) {
  RuntimeSizing sizing = RuntimeSizing::for_processors(2);
  // Short enough that idle threads can end within the polling time below.
  sizing.blocking_keep_alive = 20ms;
  TaskRuntime runtime(sizing);
  std::atomic<int> ran = 0;
  for (int i = 0; i < 4; ++i) runtime.spawn_blocking({[&ran] { ++ran; }, nullptr});
  // Polls for up to 500 times 10 ms, about five seconds, and stops early once all four tasks ran
  // and no thread is left. Both conditions are needed, because a thread count of zero alone does
  // not show that the tasks ran.
  for (int i = 0; i < 500 && (ran < 4 || runtime.blocking_pool().thread_count() > 0); ++i) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(ran, 4);
  EXPECT_EQ(runtime.blocking_pool().thread_count(), 0u);
}

}  // namespace
}  // namespace sorvane::shell
