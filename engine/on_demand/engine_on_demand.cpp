// The engine's entry points for the program, forwarded to the engine built
// as a module (lib/libsorvane_engine.so beside the program's bin), which is
// loaded at the first media call. FFmpeg and the libraries behind it then
// cost nothing to a start that makes no media call: the command line and
// the app server start in a few milliseconds. When the module cannot be
// loaded, each entry point answers its own failure and the reason is
// printed once.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "sorvane_engine.h"

namespace {

// The single list of the functions in sorvane_engine.h, expanded once into the fields of Entries
// and once into the lookups in load(). A new entry point needs a name here and a forwarder below;
// a forwarder whose name is not listed does not compile, because Entries has no such field.
#define SORVANE_ENGINE_ENTRIES(X)                                                                    \
  X(native_export_video) X(native_render_sequence) X(native_render_sequence_with_music)               \
  X(native_render_sequence_branded) X(native_render_vertical_reel) X(native_render_vertical_sequence) \
  X(native_cancel_export) X(native_get_video_metadata_json) X(native_get_video_duration)              \
  X(native_generate_thumbnail) X(native_generate_filmstrip) X(native_detect_qr)                      \
  X(native_detect_qr_in_video) X(native_scan_video_for_qr) X(native_analyze_audio_energy)            \
  X(native_analyze_audio_band_energy) X(native_analyze_video_frames) X(native_extract_gpmf_accel)    \
  X(native_take_failure_text) X(native_free_string)

// One function pointer per entry point, named like the function itself.
struct Entries {
// The type comes from the header's declaration, so a changed signature carries over by itself. For
// native_get_video_duration the field is a pointer to a function taking const char* and returning
// double. The leading :: is needed to mean the global function and not the field being declared.
#define SORVANE_ENTRY_FIELD(name) decltype(&::name) name = nullptr;
  SORVANE_ENGINE_ENTRIES(SORVANE_ENTRY_FIELD)
#undef SORVANE_ENTRY_FIELD
};

constexpr const char* kModuleFile = "libsorvane_engine.so";

std::string module_path() {
  std::error_code error;
  // The link names the real executable whatever the working directory or the way it was started.
  // The error_code overload reports failure without throwing, which matters because callers reach
  // this through C functions.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return kModuleFile;  // the loader's own search then
  // For a program at /opt/app/bin/tool, the first parent_path() gives /opt/app/bin, the second
  // /opt/app, and the result is /opt/app/lib/libsorvane_engine.so.
  return (program.parent_path().parent_path() / "lib" / kModuleFile).string();
}

// Every entry point, or null when the module or one of them is missing.
const Entries* load() {
  // Static because the returned pointer is used for the rest of the process. After a failed lookup
  // it is partly filled, but null is returned then, so no caller sees it.
  static Entries entries;
  const std::string path = module_path();
  // RTLD_NOW resolves the module's function references here, so a missing one shows up as a load
  // failure and not in the middle of a later render. RTLD_LOCAL keeps its symbols from being
  // offered to libraries loaded afterwards.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // dlerror() describes the most recent failure and clears it, so it has to be read before
    // another dl call.
    std::fprintf(stderr, "The media engine cannot be loaded: %s\n", dlerror());
    return nullptr;
  }
// Looking up through the module's handle finds the module's function and not the forwarder of the
// same name in this program. The # turns the listed name into the symbol string, so the two cannot
// drift apart.
#define SORVANE_ENTRY_LOOKUP(name)                                                      \
  entries.name = reinterpret_cast<decltype(&::name)>(dlsym(module, #name));            \
  if (entries.name == nullptr) {                                                        \
    std::fprintf(stderr, "The media engine %s has no entry point %s\n", path.c_str(), #name); \
    return nullptr;                                                                     \
  }
  // All or nothing: the first missing symbol ends load() with null. That is why the forwarders
  // test the table once and not the individual pointer.
  SORVANE_ENGINE_ENTRIES(SORVANE_ENTRY_LOOKUP)
#undef SORVANE_ENTRY_LOOKUP
  return &entries;
}

// Threads that arrive during the first load wait until it is finished. A null result is kept as
// well, so a failed load is not tried again and its message is not repeated; a module installed
// later is picked up after a restart.
const Entries* engine() {
  // Loaded once, by whichever thread asks first; a module is never unloaded.
  static const Entries* const entries = load();
  return entries;
}

}  // namespace

// Expands to a declaration and a return, so it must be the whole body of a function that returns a
// value, and no parameter may be called entries. The failure value has to share a type with the
// entry point's result, as nullptr does with char*.
#define SORVANE_FORWARD(name, failure, ...) \
  const Entries* entries = engine();        \
  return entries != nullptr ? entries->name(__VA_ARGS__) : (failure)

extern "C" {

int32_t native_export_video(const char* input_path, const char* output_path, double start_seconds,
                            double duration_seconds, bool use_hevc, native_progress_callback progress) {
  // Without the module the answer is the header's "export failed". Failure codes are numbered per
  // function: -4, right for native_render_sequence, would mean "cancelled" here.
  SORVANE_FORWARD(native_export_video, -3, input_path, output_path, start_seconds, duration_seconds, use_hevc,
                  progress);
}

int32_t native_render_sequence(const char* const* clip_paths, const double* clip_starts,
                               const double* clip_durations, int32_t clip_count, const char* output_path,
                               bool use_hevc, native_progress_callback progress) {
  SORVANE_FORWARD(native_render_sequence, -4, clip_paths, clip_starts, clip_durations, clip_count, output_path,
                  use_hevc, progress);
}

int32_t native_render_sequence_with_music(
    const char* const* clip_paths, const double* clip_starts, const double* clip_durations, int32_t clip_count,
    int32_t intro_clip_count, int32_t outro_clip_count, const char* music_path, double music_start_offset,
    double music_fade_out_at, const char* output_path, bool use_hevc, native_progress_callback progress,
    double canopy_duck_start, double canopy_duck_end, int32_t ending_style, const char* const* song_paths,
    const double* song_switch_times, int32_t song_count, const int32_t* transition_kinds,
    const double* transition_durations, int32_t replay_clip_index, double replay_position,
    double slow_motion_length, double slow_motion_speed, bool duck_intro, int32_t slow_motion_style) {
  // Arguments go by position, and many neighbours share a type, so two swapped doubles would
  // compile unnoticed. Keep the order of the header's numbered list.
  SORVANE_FORWARD(native_render_sequence_with_music, -5, clip_paths, clip_starts, clip_durations, clip_count,
                  intro_clip_count, outro_clip_count, music_path, music_start_offset, music_fade_out_at,
                  output_path, use_hevc, progress, canopy_duck_start, canopy_duck_end, ending_style, song_paths,
                  song_switch_times, song_count, transition_kinds, transition_durations, replay_clip_index,
                  replay_position, slow_motion_length, slow_motion_speed, duck_intro, slow_motion_style);
}

int32_t native_render_sequence_branded(
    const char* const* clip_paths, const double* clip_starts, const double* clip_durations, int32_t clip_count,
    int32_t intro_clip_count, int32_t outro_clip_count, const char* music_path, double music_start_offset,
    double music_fade_out_at, const char* output_path, bool use_hevc, const char* logo_path,
    const char* customer_name, const char* dropzone_name, const char* jump_date, const double* reserved,
    native_progress_callback progress, double canopy_duck_start, double canopy_duck_end, int32_t ending_style,
    const char* const* song_paths, const double* song_switch_times, int32_t song_count,
    const int32_t* transition_kinds, const double* transition_durations, int32_t replay_clip_index,
    double replay_position, double slow_motion_length, double slow_motion_speed, bool duck_intro,
    int32_t slow_motion_style) {
  // Not the same order as the version with music: the logo, three texts and reserved come between
  // use_hevc and progress, which makes progress argument 17 instead of 12.
  SORVANE_FORWARD(native_render_sequence_branded, -5, clip_paths, clip_starts, clip_durations, clip_count,
                  intro_clip_count, outro_clip_count, music_path, music_start_offset, music_fade_out_at,
                  output_path, use_hevc, logo_path, customer_name, dropzone_name, jump_date, reserved, progress,
                  canopy_duck_start, canopy_duck_end, ending_style, song_paths, song_switch_times, song_count,
                  transition_kinds, transition_durations, replay_clip_index, replay_position,
                  slow_motion_length, slow_motion_speed, duck_intro, slow_motion_style);
}

int32_t native_render_vertical_reel(const char* input_path, double trim_start, double trim_duration,
                                    const char* music_path, double music_offset, const char* output_path,
                                    native_progress_callback progress) {
  // This function's -5 also covers cancellation, so the code alone does not tell a caller which of
  // the two happened.
  SORVANE_FORWARD(native_render_vertical_reel, -5, input_path, trim_start, trim_duration, music_path,
                  music_offset, output_path, progress);
}

int32_t native_render_vertical_sequence(const char* const* clip_paths, const double* clip_starts,
                                        const double* clip_durations, const double* crop_centres,
                                        int32_t clip_count, const char* music_path, double music_start_offset,
                                        const char* output_path, native_progress_callback progress) {
  SORVANE_FORWARD(native_render_vertical_sequence, -6, clip_paths, clip_starts, clip_durations, crop_centres,
                  clip_count, music_path, music_start_offset, output_path, progress);
}

bool native_cancel_export(void) {
  // False reads as "no export was running", which holds when no engine could be loaded. As a first
  // media call, even a cancel loads the module.
  SORVANE_FORWARD(native_cancel_export, false);
}

char* native_get_video_metadata_json(const char* path) {
  SORVANE_FORWARD(native_get_video_metadata_json, nullptr, path);
}

double native_get_video_duration(const char* path) { SORVANE_FORWARD(native_get_video_duration, -1.0, path); }

int32_t native_generate_thumbnail(const char* video_path, const char* output_path, double time_seconds,
                                  int32_t max_size) {
  SORVANE_FORWARD(native_generate_thumbnail, -1, video_path, output_path, time_seconds, max_size);
}

int32_t native_generate_filmstrip(const char* video_path, const char* output_dir, int32_t frame_count,
                                  int32_t max_size) {
  // -1 and not 0, because this result is a count and 0 would say that no frames were written.
  SORVANE_FORWARD(native_generate_filmstrip, -1, video_path, output_dir, frame_count, max_size);
}

int32_t native_detect_qr(const char* image_path, char* out_buffer, int32_t buffer_size) {
  // -3 means detection failed; 0 would claim the image was examined and held no code, and -1 would
  // blame the image file.
  SORVANE_FORWARD(native_detect_qr, -3, image_path, out_buffer, buffer_size);
}

int32_t native_detect_qr_in_video(const char* video_path, char* out_buffer, int32_t buffer_size,
                                  double time_seconds) {
  // The numbering differs from native_detect_qr: here -1 is the code for a failed detection.
  SORVANE_FORWARD(native_detect_qr_in_video, -1, video_path, out_buffer, buffer_size, time_seconds);
}

int32_t native_scan_video_for_qr(const char* video_path, const double* times, int32_t time_count,
                                 char* out_buffer, int32_t buffer_size, int32_t* codes) {
  // On -1 nothing has been written to codes or out_buffer, so the caller must look at the result
  // before reading either.
  SORVANE_FORWARD(native_scan_video_for_qr, -1, video_path, times, time_count, out_buffer, buffer_size, codes);
}

char* native_analyze_audio_energy(const char* path, double start_seconds, double length_seconds) {
  // Null marks the failure, whereas "[]" would pass for a successful analysis without windows.
  SORVANE_FORWARD(native_analyze_audio_energy, nullptr, path, start_seconds, length_seconds);
}

char* native_analyze_audio_band_energy(const char* path, double start_seconds, double length_seconds,
                                       double low_cutoff_hz, double high_cutoff_hz) {
  SORVANE_FORWARD(native_analyze_audio_band_energy, nullptr, path, start_seconds, length_seconds, low_cutoff_hz,
                  high_cutoff_hz);
}

char* native_analyze_video_frames(const char* path, double interval_seconds, double start_seconds,
                                  double length_seconds) {
  SORVANE_FORWARD(native_analyze_video_frames, nullptr, path, interval_seconds, start_seconds, length_seconds);
}

char* native_extract_gpmf_accel(const char* path) { SORVANE_FORWARD(native_extract_gpmf_accel, nullptr, path); }

// Null when the module is missing, so the loading error itself is found on stderr and not through
// this call.
char* native_take_failure_text(void) { SORVANE_FORWARD(native_take_failure_text, nullptr); }

// Written out because the macro needs a value to return. The forwarders pass the module's texts on
// unchanged, so they must go back to the module that allocated them and not to this program's own
// free().
void native_free_string(char* text) {
  if (text == nullptr) return;  // a text can only have come from a loaded engine
  const Entries* entries = engine();
  if (entries != nullptr) entries->native_free_string(text);
}

}  // extern "C"
