#pragma once
// Control of the fake media engine: a library that implements every entry
// point of sorvane_engine.h for tests. Each call is recorded with deep copies
// of its arguments (the texts and arrays are only valid during the call),
// answers what the test scripted, and renders can be held in a latch so a
// test can look at, report progress for, or cancel a render that is running.
//
// Call reset() at the start of every test: all of this is process-wide, as
// the real engine's entry points are.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sorvane::engine::fake {

enum class Entry {
  export_video,
  render_sequence,
  render_sequence_with_music,
  render_sequence_branded,
  render_vertical_reel,
  render_vertical_sequence,
  cancel_export,
  get_video_metadata_json,
  get_video_duration,
  generate_thumbnail,
  generate_filmstrip,
  detect_qr,
  detect_qr_in_video,
  analyze_audio_energy,
  analyze_audio_band_energy,
  analyze_video_frames,
  extract_gpmf_accel,
};

// The C name of the entry point ("native_render_sequence").
std::string_view entry_name(Entry entry);

// One argument as the engine saw it. Null pointers stay visible: an absent
// text or array is std::nullopt, an array is copied with the call's count.
using Text = std::optional<std::string>;
using TextArray = std::optional<std::vector<Text>>;
using RealArray = std::optional<std::vector<double>>;
using IntArray = std::optional<std::vector<int32_t>>;
struct Callback {
  bool present = false;
};
struct RealAddress {
  std::optional<double> value;  // what the pointer pointed at; nullopt for null
};
struct Buffer {
  bool present = false;  // the caller's output buffer; its size is the next argument
};
using Arg = std::variant<int32_t, double, bool, Text, TextArray, RealArray, IntArray, Callback,
                         RealAddress, Buffer>;

struct Call {
  Entry entry;
  std::vector<Arg> args;  // in the entry point's order, 0-based

  // Typed access; throws std::bad_variant_access on a type slip, which a
  // test reports as an error.
  int32_t integer(size_t i) const { return std::get<int32_t>(args.at(i)); }
  double real(size_t i) const { return std::get<double>(args.at(i)); }
  bool flag(size_t i) const { return std::get<bool>(args.at(i)); }
  const Text& text(size_t i) const { return std::get<Text>(args.at(i)); }
  const TextArray& texts(size_t i) const { return std::get<TextArray>(args.at(i)); }
  const RealArray& reals(size_t i) const { return std::get<RealArray>(args.at(i)); }
  const IntArray& integers(size_t i) const { return std::get<IntArray>(args.at(i)); }
  bool has_callback(size_t i) const { return std::get<Callback>(args.at(i)).present; }
  const RealAddress& address(size_t i) const { return std::get<RealAddress>(args.at(i)); }
};

// What one call answers. Which fields count depends on the entry point:
// `code` for renders, thumbnails, filmstrips and QR detection; `real` for the
// duration; `text` for the JSON-returning entry points (nullopt answers null),
// for QR detection the payload copied into the caller's buffer when it fits,
// and for a render answering a failure code the reason
// native_take_failure_text gives next on that thread; `flag` for native_cancel_export. `progress` is reported to the
// render's callback before it returns; `effect` runs inside the call (to
// write the files a thumbnail or filmstrip reports, for example).
struct Answer {
  int32_t code = 0;
  double real = 0.0;
  std::optional<std::string> text;
  bool flag = false;
  std::vector<float> progress;
  std::function<void(const Call&)> effect;

  static Answer with_code(int32_t code);
  static Answer with_real(double value);
  static Answer with_text(std::string text);
  static Answer null_text();
  static Answer qr_payload(std::string payload, int32_t code);
};

// Forgets every script, call, latch and count.
void reset();

// Answers for the next calls of `entry`, in order; the last one keeps
// answering once the others are used up. Unscripted calls answer: code 0,
// duration 0.0, metadata null, audio energy "[]", other texts null, QR 0
// (no code), and native_cancel_export true only while a render runs.
void script(Entry entry, std::vector<Answer> answers);
void script(Entry entry, Answer answer);

// Every call so far, in order, or those of one entry point.
std::vector<Call> calls();
std::vector<Call> calls(Entry entry);
// The one call of `entry`; fails the caller's expectations by throwing
// std::logic_error when there were none or several.
Call only_call(Entry entry);

// The render latch. While holding, every render entry point (the six that
// export) stops after recording its call, until release_renders() or
// native_cancel_export(); a cancelled render answers its cancellation code.
// As the engine does, a render that answers 0 reports 1.0 to its callback
// last, and native_cancel_export reaches the render that started last.
void hold_renders();
void release_renders();
// Blocks until `count` render calls have reached the latch in all; false if
// that did not happen within `limit_ms` (a safety net, not a timing check).
bool wait_for_held_renders(int count = 1, int limit_ms = 10000);
// Calls the progress callback of the render currently held, from the
// calling thread, as the engine's completion thread would; false when no
// render is held or it was given no callback.
bool report_progress(float fraction);

// Strings handed out by the engine and what happened to them.
int strings_handed_out();
int strings_freed();
// Frees of a pointer the engine did not hand out or already freed.
int bad_frees();

// The cancellation code of a render entry point (what a cancel makes it
// answer), for tests that check the bridge's mapping.
int32_t cancellation_code(Entry entry);

}  // namespace sorvane::engine::fake
