/*
 * Keeps the script, call log, render latch and string ledger behind the fake engine in one
 * process-wide State under one mutex. A plain call goes through answer_call, which logs it, picks
 * its answer and runs the effect. A render goes through run_render, which also lists itself as
 * running so that another thread can watch, hold, release or cancel it. Callbacks and effects run
 * with the mutex free, so they may call back into the control functions. Texts leave through
 * hand_out and must come back through take_back, which is how leaks and double frees become
 * countable.
 */
#include "engine/fake/fake_engine_state.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

namespace sorvane::engine::fake {
namespace {

// One render between its start and its answer.
struct RunningRender {
  // Set once before the render is listed, then read by report_progress from other threads.
  native_progress_callback progress = nullptr;
  bool cancelled = false;
};

// The mutex guards all other fields; changed is notified when a render reaches the latch, is
// released or is cancelled.
struct State {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<Entry, std::deque<Answer>> scripts;
  std::vector<Call> calls;
  bool holding = false;
  // Bumped by every release, so a render held before it never waits for a
  // later hold.
  uint64_t release_generation = 0;
  // A running total, not the number waiting now: it goes up at the latch and back to zero in
  // reset().
  int renders_held = 0;
  // Points at objects on the stacks of run_render calls, so a render must leave the list before
  // its call returns.
  std::vector<RunningRender*> running;  // in start order
  std::set<const char*> outstanding;
  int handed_out = 0;
  int freed = 0;
  int bad_frees = 0;
};

State& state() {
  static State instance;
  return instance;
}

Answer default_answer(Entry entry) {
  if (entry == Entry::analyze_audio_energy || entry == Entry::analyze_audio_band_energy) {
    return Answer::with_text("[]");
  }
  return Answer{};
}

// Under the lock: the next scripted answer of `entry`, the last one sticking.
Answer next_answer(State& s, Entry entry) {
  auto found = s.scripts.find(entry);
  if (found == s.scripts.end() || found->second.empty()) return default_answer(entry);
  // Scripted A, B: the first call takes A and drops it, the second gets B, and B stays for the
  // third and later calls.
  Answer answer = found->second.front();
  if (found->second.size() > 1) found->second.pop_front();
  return answer;
}

// Choosing the answer and logging the call share one lock, so with concurrent calls the log order
// matches the order in which answers were used.
Answer record(Call call) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Answer answer = next_answer(s, call.entry);
  s.calls.push_back(std::move(call));
  return answer;
}

}  // namespace

std::string_view entry_name(Entry entry) {
  switch (entry) {
    case Entry::export_video: return "native_export_video";
    case Entry::render_sequence: return "native_render_sequence";
    case Entry::render_sequence_with_music: return "native_render_sequence_with_music";
    case Entry::render_sequence_branded: return "native_render_sequence_branded";
    case Entry::render_vertical_reel: return "native_render_vertical_reel";
    case Entry::render_vertical_sequence: return "native_render_vertical_sequence";
    case Entry::cancel_export: return "native_cancel_export";
    case Entry::get_video_metadata_json: return "native_get_video_metadata_json";
    case Entry::get_video_duration: return "native_get_video_duration";
    case Entry::generate_thumbnail: return "native_generate_thumbnail";
    case Entry::generate_filmstrip: return "native_generate_filmstrip";
    case Entry::detect_qr: return "native_detect_qr";
    case Entry::detect_qr_in_video: return "native_detect_qr_in_video";
    case Entry::analyze_audio_energy: return "native_analyze_audio_energy";
    case Entry::analyze_audio_band_energy: return "native_analyze_audio_band_energy";
    case Entry::analyze_video_frames: return "native_analyze_video_frames";
    case Entry::extract_gpmf_accel: return "native_extract_gpmf_accel";
  }
  return "native_unknown";
}

// The codes follow the header's numbering, which differs per function. Other entries throw, so
// run_render must be given a render entry.
int32_t cancellation_code(Entry entry) {
  switch (entry) {
    case Entry::export_video: return -4;
    case Entry::render_sequence: return -5;
    case Entry::render_sequence_with_music:
    case Entry::render_sequence_branded: return -6;
    case Entry::render_vertical_reel: return -5;
    case Entry::render_vertical_sequence: return -7;
    default: throw std::logic_error("not a render entry point");
  }
}

Answer Answer::with_code(int32_t code) {
  Answer answer;
  answer.code = code;
  return answer;
}

Answer Answer::with_real(double value) {
  Answer answer;
  answer.real = value;
  return answer;
}

Answer Answer::with_text(std::string text) {
  Answer answer;
  answer.text = std::move(text);
  return answer;
}

Answer Answer::null_text() { return Answer{}; }

Answer Answer::qr_payload(std::string payload, int32_t code) {
  Answer answer = with_text(std::move(payload));
  answer.code = code;
  return answer;
}

void reset() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.scripts.clear();
  s.calls.clear();
  s.holding = false;
  // Wakes held renders together with the cancelled flags below; they then answer their
  // cancellation code to their callers.
  ++s.release_generation;
  s.renders_held = 0;
  // Renders still running belong to a test that is over; let them finish.
  for (RunningRender* render : s.running) render->cancelled = true;
  s.running.clear();
  // Texts not yet given back are freed here, so a pointer obtained before the reset must not be
  // used after it.
  for (const char* text : s.outstanding) std::free(const_cast<char*>(text));
  s.outstanding.clear();
  s.handed_out = 0;
  s.freed = 0;
  s.bad_frees = 0;
  s.changed.notify_all();
}

void script(Entry entry, std::vector<Answer> answers) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Replaces what was left of an earlier script instead of adding to it.
  s.scripts[entry] = std::deque<Answer>(answers.begin(), answers.end());
}

void script(Entry entry, Answer answer) { script(entry, std::vector<Answer>{std::move(answer)}); }

std::vector<Call> calls() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.calls;
}

std::vector<Call> calls(Entry entry) {
  std::vector<Call> matching;
  for (Call& call : calls()) {
    // calls() returned a copy, so moving out of it leaves the log intact.
    if (call.entry == entry) matching.push_back(std::move(call));
  }
  return matching;
}

Call only_call(Entry entry) {
  std::vector<Call> matching = calls(entry);
  if (matching.size() != 1) {
    throw std::logic_error(std::string(entry_name(entry)) + " was called " +
                           std::to_string(matching.size()) + " times, expected once");
  }
  return matching.front();
}

void hold_renders() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.holding = true;
}

void release_renders() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.holding = false;
  ++s.release_generation;
  s.changed.notify_all();
}

bool wait_for_held_renders(int count, int limit_ms) {
  State& s = state();
  std::unique_lock lock(s.mutex);
  // Because the count is cumulative, waiting for a second render after a first was held and
  // released needs count 2; count 1 returns at once.
  return s.changed.wait_for(lock, std::chrono::milliseconds(limit_ms),
                            [&] { return s.renders_held >= count; });
}

bool report_progress(float fraction) {
  native_progress_callback progress = nullptr;
  {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.running.empty()) return false;
    // The pointer is copied under the lock and called after it, since a callback that used the
    // control functions would otherwise deadlock.
    progress = s.running.back()->progress;
  }
  if (progress == nullptr) return false;
  progress(fraction);
  return true;
}

int strings_handed_out() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.handed_out;
}

int strings_freed() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.freed;
}

int bad_frees() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.bad_frees;
}

namespace detail {

Answer answer_call(Call call) {
  const Call copy = call;
  Answer answer = record(std::move(call));
  if (answer.effect) answer.effect(copy);
  return answer;
}

namespace {
thread_local std::optional<std::string> failure_text;
}  // namespace

// The exchange empties the slot, so a second call gives null until another render fails on this
// thread.
char* take_failure_text() { return hand_out(std::exchange(failure_text, std::nullopt)); }

int32_t run_render(Call call, native_progress_callback progress) {
  // Clears the reason of an earlier failure, so a render that then succeeds leaves none behind.
  failure_text.reset();
  const Entry entry = call.entry;
  const Call copy = call;
  State& s = state();
  RunningRender self{progress};
  Answer answer;
  {
    // Logging and listing happen in one step: a test that sees the call in calls() can already
    // cancel it.
    std::lock_guard lock(s.mutex);
    answer = next_answer(s, entry);
    s.calls.push_back(std::move(call));
    s.running.push_back(&self);
  }
  if (progress != nullptr) {
    for (float fraction : answer.progress) progress(fraction);
  }
  // Progress and effect come before the latch, so once wait_for_held_renders() returns, the held
  // render has reported its scripted fractions and done its effect.
  if (answer.effect) answer.effect(copy);
  {
    std::unique_lock lock(s.mutex);
    if (s.holding) {
      const uint64_t generation = s.release_generation;
      ++s.renders_held;
      s.changed.notify_all();
      // Held at generation 0, a render goes on once a release makes it 1, even if hold_renders()
      // is called again before its thread wakes. Testing holding instead would trap it a second
      // time.
      s.changed.wait(lock, [&] { return self.cancelled || s.release_generation != generation; });
    }
    std::erase(s.running, &self);
  }
  // Off the list, self can no longer be reached by other threads, so the flag is read without the
  // lock. A cancelled render reports no 1.0 and leaves no failure text.
  if (self.cancelled) return cancellation_code(entry);
  if (answer.code == 0 && progress != nullptr) progress(1.0f);
  if (answer.code != 0) failure_text = answer.text;
  return answer.code;
}

bool cancel_running_render() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  Answer answer = next_answer(s, Entry::cancel_export);
  s.calls.push_back(Call{Entry::cancel_export, {}});
  bool scripted = s.scripts.count(Entry::cancel_export) != 0;
  // A scripted cancel answers its flag and leaves the running renders alone.
  if (scripted) return answer.flag;
  if (s.running.empty()) return false;
  s.running.back()->cancelled = true;
  // Wakes all held renders, but those not cancelled find their condition still false and keep
  // waiting.
  s.changed.notify_all();
  return true;
}

char* hand_out(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  char* copy = strdup(text->c_str());
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.outstanding.insert(copy);
  ++s.handed_out;
  return copy;
}

void take_back(char* text) {
  if (text == nullptr) return;
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Looks the pointer up by address without reading the text, so a stale pointer can be checked
  // too.
  if (s.outstanding.erase(text) == 0) {
    // Not ours or freed before: counting it is the whole point; freeing it
    // again would crash the test instead of failing it.
    ++s.bad_frees;
    return;
  }
  std::free(text);
  ++s.freed;
}

}  // namespace detail
}  // namespace sorvane::engine::fake
