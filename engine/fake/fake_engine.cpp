// The fake engine's entry points: each copies its arguments into a Call
// while they are still valid and answers what the test scripted.
#include <algorithm>
#include <cstring>

#include "engine/fake/fake_engine_state.h"
#include "sorvane_engine.h"

namespace fake = sorvane::engine::fake;
using fake::Entry;

namespace {

// Keeps null and empty apart: null becomes an absent value, "" a present empty string. The copy
// lets a recorded call outlive the caller's pointer.
fake::Text text(const char* value) {
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Arrays are copied with the call's own count; a null pointer stays absent.
template <typename T>
std::optional<std::vector<T>> array(const T* first, int32_t count) {
  // Null is absent whatever the count says. With a real pointer a negative count is raised to 0
  // and gives a present, empty vector; without that the end of the range would lie before its
  // start.
  if (first == nullptr) return std::nullopt;
  return std::vector<T>(first, first + std::max<int32_t>(count, 0));
}

// Null is kept at two levels: a null array is absent as a whole, while a null entry is absent in
// its own place, so {"a", null} with count 2 gives two entries and later positions don't shift. A
// count of 0 or less gives an empty list.
fake::TextArray texts(const char* const* first, int32_t count) {
  if (first == nullptr) return std::nullopt;
  std::vector<fake::Text> copied;
  for (int32_t i = 0; i < count; ++i) copied.push_back(text(first[i]));
  return copied;
}

// Records only whether a callback was given. The pointer itself travels separately, as the second
// argument of run_render.
fake::Callback callback(native_progress_callback progress) { return {progress != nullptr}; }

// The last fifteen arguments the two music renders share.
void append_cinematic(std::vector<fake::Arg>& args, double canopy_duck_start,
                      double canopy_duck_end, int32_t ending_style,
                      const char* const* song_paths, const double* song_switch_times,
                      int32_t song_count, const int32_t* transition_kinds,
                      const double* transition_durations, int32_t replay_clip_index,
                      double replay_position, double slow_motion_length,
                      double slow_motion_speed, bool duck_intro, int32_t slow_motion_style,
                      int32_t clip_count) {
  // The order here is the order in which a test finds the arguments, and it follows the C
  // signatures. Song arrays are read with song_count, transition arrays with clip_count, so the
  // caller must supply one transition entry per clip. clip_count isn't added again, as both
  // callers have already recorded it among their first arguments.
  args.insert(args.end(),
              {canopy_duck_start, canopy_duck_end, ending_style, texts(song_paths, song_count),
               array(song_switch_times, song_count), song_count,
               array(transition_kinds, clip_count), array(transition_durations, clip_count),
               replay_clip_index, replay_position, slow_motion_length, slow_motion_speed,
               duck_intro, slow_motion_style});
}

// Copies the answer's payload into the caller's buffer when it fits with
// its terminating NUL, as the engine does.
void copy_payload(const fake::Answer& answer, char* buffer, int32_t size) {
  // Without a scripted text or a buffer there is nothing to do. When the payload isn't copied the
  // buffer stays untouched, with no shortened text, and the callers still return the scripted
  // code.
  if (!answer.text || buffer == nullptr) return;
  const std::string& payload = *answer.text;
  // Widened to 64 bits so that a long payload can't wrap around in the comparison with size.
  if (static_cast<int64_t>(payload.size()) + 1 >= size) return;
  std::memcpy(buffer, payload.c_str(), payload.size() + 1);
}

}  // namespace

extern "C" {

// The pattern of the render entry points: the arguments are copied into a Call in signature order,
// and progress goes in twice, once as a recorded flag and once as the live pointer run_render
// receives. The int32_t result is whatever run_render returns.
int32_t native_export_video(const char* input_path, const char* output_path,
                            double start_seconds, double duration_seconds, bool use_hevc,
                            native_progress_callback progress) {
  return fake::detail::run_render(
      {Entry::export_video,
       {text(input_path), text(output_path), start_seconds, duration_seconds, use_hevc,
        callback(progress)}},
      progress);
}

// clip_count sizes the three copied arrays and is also recorded itself, so a test can still see
// the count passed when an array was null.
int32_t native_render_sequence(const char* const* clip_paths, const double* clip_starts,
                               const double* clip_durations, int32_t clip_count,
                               const char* output_path, bool use_hevc,
                               native_progress_callback progress) {
  return fake::detail::run_render(
      {Entry::render_sequence,
       {texts(clip_paths, clip_count), array(clip_starts, clip_count),
        array(clip_durations, clip_count), clip_count, text(output_path), use_hevc,
        callback(progress)}},
      progress);
}

// Builds the call in two steps, because its tail is shared with the branded render. The callback
// stands in the middle of the recorded list, as it does in the signature, and the cinematic
// arguments follow it.
int32_t native_render_sequence_with_music(
    const char* const* clip_paths, const double* clip_starts, const double* clip_durations,
    int32_t clip_count, int32_t intro_clip_count, int32_t outro_clip_count,
    const char* music_path, double music_start_offset, double music_fade_out_at,
    const char* output_path, bool use_hevc, native_progress_callback progress,
    double canopy_duck_start, double canopy_duck_end, int32_t ending_style,
    const char* const* song_paths, const double* song_switch_times, int32_t song_count,
    const int32_t* transition_kinds, const double* transition_durations,
    int32_t replay_clip_index, double replay_position, double slow_motion_length,
    double slow_motion_speed, bool duck_intro, int32_t slow_motion_style) {
  fake::Call call{Entry::render_sequence_with_music,
                  {texts(clip_paths, clip_count), array(clip_starts, clip_count),
                   array(clip_durations, clip_count), clip_count, intro_clip_count,
                   outro_clip_count, text(music_path), music_start_offset, music_fade_out_at,
                   text(output_path), use_hevc, callback(progress)}};
  // Must run before the call is moved into run_render, and after the first arguments are in place,
  // since it only adds at the end.
  append_cinematic(call.args, canopy_duck_start, canopy_duck_end, ending_style, song_paths,
                   song_switch_times, song_count, transition_kinds, transition_durations,
                   replay_clip_index, replay_position, slow_motion_length, slow_motion_speed,
                   duck_intro, slow_motion_style, clip_count);
  return fake::detail::run_render(std::move(call), progress);
}

// Matches the music render up to use_hevc, then records the logo, the three texts and the reserved
// value before the callback. Positions after use_hevc therefore differ between the two: the
// callback has index 11 in the music render and 16 here.
int32_t native_render_sequence_branded(
    const char* const* clip_paths, const double* clip_starts, const double* clip_durations,
    int32_t clip_count, int32_t intro_clip_count, int32_t outro_clip_count,
    const char* music_path, double music_start_offset, double music_fade_out_at,
    const char* output_path, bool use_hevc, const char* logo_path, const char* customer_name,
    const char* dropzone_name, const char* jump_date, const double* reserved,
    native_progress_callback progress, double canopy_duck_start, double canopy_duck_end,
    int32_t ending_style, const char* const* song_paths, const double* song_switch_times,
    int32_t song_count, const int32_t* transition_kinds, const double* transition_durations,
    int32_t replay_clip_index, double replay_position, double slow_motion_length,
    double slow_motion_speed, bool duck_intro, int32_t slow_motion_style) {
  fake::RealAddress reserved_value;
  // Reads a single double, and only through a non-null pointer; with null, reserved_value keeps
  // its default state.
  if (reserved != nullptr) reserved_value.value = *reserved;
  fake::Call call{Entry::render_sequence_branded,
                  {texts(clip_paths, clip_count), array(clip_starts, clip_count),
                   array(clip_durations, clip_count), clip_count, intro_clip_count,
                   outro_clip_count, text(music_path), music_start_offset, music_fade_out_at,
                   text(output_path), use_hevc, text(logo_path), text(customer_name),
                   text(dropzone_name), text(jump_date), reserved_value, callback(progress)}};
  append_cinematic(call.args, canopy_duck_start, canopy_duck_end, ending_style, song_paths,
                   song_switch_times, song_count, transition_kinds, transition_durations,
                   replay_clip_index, replay_position, slow_motion_length, slow_motion_speed,
                   duck_intro, slow_motion_style, clip_count);
  return fake::detail::run_render(std::move(call), progress);
}

// Takes one clip, so its trim values are recorded as plain numbers rather than arrays.
int32_t native_render_vertical_reel(const char* input_path, double trim_start,
                                    double trim_duration, const char* music_path,
                                    double music_offset, const char* output_path,
                                    native_progress_callback progress) {
  return fake::detail::run_render(
      {Entry::render_vertical_reel,
       {text(input_path), trim_start, trim_duration, text(music_path), music_offset,
        text(output_path), callback(progress)}},
      progress);
}

// crop_centres is read with clip_count like the starts and durations, so it needs one entry per
// clip unless it is null.
int32_t native_render_vertical_sequence(const char* const* clip_paths,
                                        const double* clip_starts,
                                        const double* clip_durations,
                                        const double* crop_centres, int32_t clip_count,
                                        const char* music_path, double music_start_offset,
                                        const char* output_path,
                                        native_progress_callback progress) {
  return fake::detail::run_render(
      {Entry::render_vertical_sequence,
       {texts(clip_paths, clip_count), array(clip_starts, clip_count),
        array(clip_durations, clip_count), array(crop_centres, clip_count), clip_count,
        text(music_path), music_start_offset, text(output_path), callback(progress)}},
      progress);
}

// Builds no Call of its own; the answer comes straight from the render state behind run_render.
bool native_cancel_export(void) { return fake::detail::cancel_running_render(); }

// Text answers leave through hand_out as a char*, and the matching way back is native_free_string,
// which passes the pointer to take_back. Callers should return it there rather than free it
// themselves.
char* native_get_video_metadata_json(const char* path) {
  return fake::detail::hand_out(
      fake::detail::answer_call({Entry::get_video_metadata_json, {text(path)}}).text);
}

// Takes the real field of the scripted answer, where the text functions take text and the image
// functions take code.
double native_get_video_duration(const char* path) {
  return fake::detail::answer_call({Entry::get_video_duration, {text(path)}}).real;
}

// Only the call is recorded and the code returned; this function writes no image to output_path.
int32_t native_generate_thumbnail(const char* video_path, const char* output_path,
                                  double time_seconds, int32_t max_size) {
  return fake::detail::answer_call(
             {Entry::generate_thumbnail,
              {text(video_path), text(output_path), time_seconds, max_size}})
      .code;
}

// Like the thumbnail, it returns the scripted code without creating frames in output_dir.
int32_t native_generate_filmstrip(const char* video_path, const char* output_dir,
                                  int32_t frame_count, int32_t max_size) {
  return fake::detail::answer_call(
             {Entry::generate_filmstrip,
              {text(video_path), text(output_dir), frame_count, max_size}})
      .code;
}

// Answers in two ways: the payload goes into the caller's buffer and the code is the return value,
// so the answer is kept in a variable for both uses. The record holds only whether a buffer was
// given, not its address or contents.
int32_t native_detect_qr(const char* image_path, char* out_buffer, int32_t buffer_size) {
  fake::Answer answer = fake::detail::answer_call(
      {Entry::detect_qr,
       {text(image_path), fake::Buffer{out_buffer != nullptr}, buffer_size}});
  copy_payload(answer, out_buffer, buffer_size);
  return answer.code;
}

// Also the step that the whole-clip scan repeats, so calls recorded under this entry can come from
// either function.
int32_t native_detect_qr_in_video(const char* video_path, char* out_buffer,
                                  int32_t buffer_size, double time_seconds) {
  fake::Answer answer = fake::detail::answer_call(
      {Entry::detect_qr_in_video,
       {text(video_path), fake::Buffer{out_buffer != nullptr}, buffer_size,
        time_seconds}});
  copy_payload(answer, out_buffer, buffer_size);
  return answer.code;
}

// The scan is the per-frame entry point time by time, so tests script it
// frame by frame.
int32_t native_scan_video_for_qr(const char* video_path, const double* times,
                                 int32_t time_count, char* out_buffer, int32_t buffer_size,
                                 int32_t* codes) {
  // Each time looked at goes through the single-frame function and records a call there; the scan
  // has no entry of its own. codes must have room for time_count values.
  for (int32_t i = 0; i < time_count; ++i) {
    codes[i] = native_detect_qr_in_video(video_path, out_buffer, buffer_size, times[i]);
    // Only a positive code stops the scan; zero and negative ones are stored and the loop goes on.
    // The result is the number of times looked at: if the second of three gives 1, it returns 2
    // and codes[2] stays unwritten.
    if (codes[i] > 0) return i + 1;
  }
  // Reached when no time gave a positive code. A hit on the last time returns the same number, so
  // callers tell them apart by the last code. A negative count returns 0.
  return std::max<int32_t>(time_count, 0);
}

// No audio is read: the result is the scripted text, given out as an owned string like the
// metadata.
char* native_analyze_audio_energy(const char* path, double start_seconds,
                                  double length_seconds) {
  return fake::detail::hand_out(
      fake::detail::answer_call(
          {Entry::analyze_audio_energy, {text(path), start_seconds, length_seconds}})
          .text);
}

// Has an entry separate from the plain energy analysis, with the two cutoffs recorded last.
char* native_analyze_audio_band_energy(const char* path, double start_seconds,
                                       double length_seconds, double low_cutoff_hz,
                                       double high_cutoff_hz) {
  return fake::detail::hand_out(
      fake::detail::answer_call({Entry::analyze_audio_band_energy,
                                 {text(path), start_seconds, length_seconds, low_cutoff_hz,
                                  high_cutoff_hz}})
          .text);
}

// interval_seconds comes before the start and length, unlike in the audio calls, and the record
// keeps that order.
char* native_analyze_video_frames(const char* path, double interval_seconds,
                                  double start_seconds, double length_seconds) {
  return fake::detail::hand_out(
      fake::detail::answer_call({Entry::analyze_video_frames,
                                 {text(path), interval_seconds, start_seconds, length_seconds}})
          .text);
}

char* native_extract_gpmf_accel(const char* path) {
  return fake::detail::hand_out(
      fake::detail::answer_call({Entry::extract_gpmf_accel, {text(path)}}).text);
}

// Records no Call, so asking for the failure text adds nothing to what a test sees from this
// function.
char* native_take_failure_text(void) { return fake::detail::take_failure_text(); }

// The counterpart of hand_out for the strings returned above.
void native_free_string(char* text) { fake::detail::take_back(text); }

}  // extern "C"
