/*
 * Runs the engine's renders, from argument checks to the final status. A render converts its texts
 * and clip list into locals, stops at the first one that is refused, resets RENDER_PROGRESS and
 * passes the engine's code through outcome. The two music renders share prepare_music_render,
 * which can end the render, and prepare_cinematic, which cannot. The engine is handed raw pointers
 * into these locals, so the owning strings and vectors must stay alive and unchanged until the
 * call returns.
 */
#include "native/render_operations.h"

#include <fmt/format.h>

#include "native/engine_codes.h"
#include "native/engine_text.h"
#include "native/render_progress.h"
#include "sorvane_engine.h"

namespace sorvane::native {
namespace {

// Zero is the only success; a positive code is a failure here too, unlike in the QR queries.
Status outcome(EngineOperation operation, int32_t code) {
  if (code == 0) return done();
  return fail(engine_failure_text(operation, code));
}

template <typename T>
const T* data_or_null(const std::vector<T>& values) {
  // data() of an empty vector may be null or not, so the null is chosen explicitly.
  return values.empty() ? nullptr : values.data();
}

// A branding text the engine may read, or null: a text that cannot cross
// only loses its overlay, the render goes on.
std::optional<std::string> branding_text(const std::optional<std::string>& text) {
  // An absent text and a refused one both end as nullopt, so the caller cannot tell them apart.
  if (!text) return std::nullopt;
  Result<std::string> converted = engine_text(*text);
  if (!converted) return std::nullopt;
  return std::move(converted).value();
}

// The arguments both music renders send, owned until their call returns.
struct PreparedMusicRender {
  ClipArrays clips;
  // Points into clips.paths; empty until prepare_cinematic fills it.
  std::vector<const char*> clip_pointers;
  std::string music;
  std::string output;
  DuckWindow duck;
  SongMarshal songs;
  // Points into songs.texts; with no songs it stays empty and is sent as null with a count of 0.
  std::vector<const char*> song_pointers;
  TransitionMarshal transitions;
  ReplayParams replay;
};

// Steps in the order whose first failure ends the render; the branding
// texts are converted by the caller right after this, before any call.
Result<PreparedMusicRender> prepare_music_render(const MusicRender& render) {
  // Clips are checked before the music path and that before the output path, which decides the
  // error reported when several are bad.
  if (render.clips.empty()) return fail("No clips to render");
  PreparedMusicRender prepared;
  auto clips = marshal_clips(render.clips);
  if (!clips) return fail(clips.error());
  prepared.clips = std::move(clips).value();
  auto music = engine_path_text(render.music_path);
  if (!music) return fail(music.error());
  prepared.music = std::move(music).value();
  auto output = engine_path_text(render.output_path);
  if (!output) return fail(output.error());
  prepared.output = std::move(output).value();
  return prepared;
}

// The cinematic arguments, after the texts: they only ever degrade. The
// pointer arrays are made here, once the prepared texts stay where they are.
void prepare_cinematic(const MusicRender& render, PreparedMusicRender& prepared) {
  // Despite this function's name, the required clip pointers are made here too, so both music
  // renders must call it before the engine. Skipping it would send an empty pointer array beside a
  // clip count above zero.
  prepared.clip_pointers = c_text_pointers(prepared.clips.paths);
  prepared.duck = duck_window(render.canopy_start_secs, render.canopy_end_secs);
  // The songs must be stored in `prepared` before their pointers are taken, since the pointers
  // refer to those stored strings.
  prepared.songs = marshal_song_segments(render.songs);
  prepared.song_pointers = c_text_pointers(prepared.songs.texts);
  prepared.transitions = marshal_transitions(render.transitions, render.clips.size());
  prepared.replay = sanitize_replay(render.replay, render.clips.size());
}

}  // namespace

Status export_video(const std::string& input_path, const std::string& output_path,
                    double start_secs, double duration_secs, bool use_hevc) {
  auto input = engine_path_text(input_path);
  if (!input) return fail(input.error());
  auto output = engine_path_text(output_path);
  if (!output) return fail(output.error());
  // The reset comes after the checks, so a render refused for its arguments leaves the earlier
  // progress value alone, and before the call, so it cannot overwrite what this render reports.
  RENDER_PROGRESS.store(0, std::memory_order_release);
  return outcome(EngineOperation::export_video,
                 native_export_video(input->c_str(), output->c_str(), start_secs,
                                     duration_secs, use_hevc, progress_callback));
}

Status render_sequence(const std::vector<ClipInfo>& clips, const std::string& output_path,
                       bool use_hevc) {
  if (clips.empty()) return fail("No clips to render");
  auto arrays = marshal_clips(clips);
  if (!arrays) return fail(arrays.error());
  // `arrays` owns the characters behind these pointers and must not be changed from here on.
  const std::vector<const char*> pointers = c_text_pointers(arrays->paths);
  auto output = engine_path_text(output_path);
  if (!output) return fail(output.error());
  RENDER_PROGRESS.store(0, std::memory_order_release);
  return outcome(EngineOperation::render_sequence,
                 native_render_sequence(pointers.data(), arrays->starts.data(),
                                        arrays->durations.data(), arrays->count(),
                                        output->c_str(), use_hevc, progress_callback));
}

Status render_sequence_with_music(const MusicRender& render) {
  auto prepared = prepare_music_render(render);
  if (!prepared) return fail(prepared.error());
  // A reference, not a copy: the pointer arrays must refer to the same strings that stay alive
  // through the call.
  PreparedMusicRender& p = *prepared;
  prepare_cinematic(render, p);
  RENDER_PROGRESS.store(0, std::memory_order_release);
  // The arguments are matched by position only, and neighbouring numbers of the same type can be
  // swapped without a compile error. The replay is split up: its index, times and speed stand
  // together, but slomo_style comes last, after duck_intro.
  const int32_t code = native_render_sequence_with_music(
      p.clip_pointers.data(), p.clips.starts.data(), p.clips.durations.data(), p.clips.count(),
      render.intro_clip_count, render.outro_clip_count, p.music.c_str(),
      render.music_start_offset, render.music_fade_out_at, p.output.c_str(), render.use_hevc,
      progress_callback, p.duck.start, p.duck.end, render.ending_style,
      data_or_null(p.song_pointers), data_or_null(p.songs.switch_times),
      engine_count(p.songs.texts.size()), data_or_null(p.transitions.kinds),
      data_or_null(p.transitions.durations), p.replay.clip_index, p.replay.at_secs,
      p.replay.slomo_secs, p.replay.speed, render.duck_intro, p.replay.slomo_style);
  return outcome(EngineOperation::render_sequence_with_music, code);
}

Status render_sequence_branded(const MusicRender& render, const BrandingInfo& branding) {
  auto prepared = prepare_music_render(render);
  if (!prepared) return fail(prepared.error());
  PreparedMusicRender& p = *prepared;
  // These locals own the overlay texts for the whole call, because c_text_or_null hands out a
  // pointer and not a copy. An absent or refused text reaches the engine as null.
  const std::optional<std::string> logo = branding_text(branding.logo_path);
  const std::optional<std::string> customer = branding_text(branding.customer_name);
  const std::optional<std::string> dropzone = branding_text(branding.dropzone_name);
  const std::optional<std::string> date = branding_text(branding.jump_date);
  const double reserved = branding.reserved;
  prepare_cinematic(render, p);
  RENDER_PROGRESS.store(0, std::memory_order_release);
  // The list matches the unbranded call except for the four overlay texts and the reserved
  // pointer, which stand between use_hevc and progress_callback. A change to the shared arguments
  // has to be made in both calls.
  const int32_t code = native_render_sequence_branded(
      p.clip_pointers.data(), p.clips.starts.data(), p.clips.durations.data(), p.clips.count(),
      render.intro_clip_count, render.outro_clip_count, p.music.c_str(),
      render.music_start_offset, render.music_fade_out_at, p.output.c_str(), render.use_hevc,
      c_text_or_null(logo), c_text_or_null(customer), c_text_or_null(dropzone),
      c_text_or_null(date), &reserved, progress_callback, p.duck.start, p.duck.end,
      render.ending_style, data_or_null(p.song_pointers), data_or_null(p.songs.switch_times),
      engine_count(p.songs.texts.size()), data_or_null(p.transitions.kinds),
      data_or_null(p.transitions.durations), p.replay.clip_index, p.replay.at_secs,
      p.replay.slomo_secs, p.replay.speed, render.duck_intro, p.replay.slomo_style);
  return outcome(EngineOperation::render_sequence_branded, code);
}

Status render_vertical_reel(const std::string& input_path,
                            const std::optional<std::string>& music_path,
                            const std::string& output_path, double trim_start,
                            double trim_duration, double music_offset) {
  auto input = engine_path_text(input_path);
  if (!input) return fail(input.error());
  auto output = engine_path_text(output_path);
  if (!output) return fail(output.error());
  // No music path is a success holding nullopt, sent as null. A path that is given but refused
  // ends the render, whereas a refused branding text only loses its overlay.
  auto music = optional_engine_path_text(music_path);
  if (!music) return fail(music.error());
  RENDER_PROGRESS.store(0, std::memory_order_release);
  return outcome(EngineOperation::render_vertical_reel,
                 native_render_vertical_reel(input->c_str(), trim_start, trim_duration,
                                             c_text_or_null(*music), music_offset,
                                             output->c_str(), progress_callback));
}

Status render_vertical_sequence(const std::vector<ClipInfo>& clips,
                                const std::vector<double>& crop_centres,
                                const std::optional<std::string>& music_path,
                                const std::string& output_path, double music_start_offset) {
  if (clips.empty()) return fail("No clips to render");
  // The engine gets a single count for all the arrays, so a shorter list of centres would be read
  // past its end. Two centres for three clips are refused with "crop_centers_x has 2 entries for 3
  // clips".
  if (crop_centres.size() != clips.size()) {
    return fail(fmt::format("crop_centers_x has {} entries for {} clips", crop_centres.size(),
                            clips.size()));
  }
  auto arrays = marshal_clips(clips);
  if (!arrays) return fail(arrays.error());
  const std::vector<const char*> pointers = c_text_pointers(arrays->paths);
  std::vector<double> centres;
  // Centres are repaired, not refused, and none is left out, so they stay aligned with the clips:
  // -0.2, 1.4 and NaN become 0.0, 1.0 and 0.5.
  for (double centre : crop_centres) centres.push_back(sanitize_crop_centre(centre));
  auto output = engine_path_text(output_path);
  if (!output) return fail(output.error());
  auto music = optional_engine_path_text(music_path);
  if (!music) return fail(music.error());
  RENDER_PROGRESS.store(0, std::memory_order_release);
  return outcome(EngineOperation::render_vertical_sequence,
                 native_render_vertical_sequence(
                     pointers.data(), arrays->starts.data(), arrays->durations.data(),
                     centres.data(), arrays->count(), c_text_or_null(*music),
                     music_start_offset, output->c_str(), progress_callback));
}

// Renders block their calling thread, so this has to come from another one. It neither waits for
// the render to end nor resets RENDER_PROGRESS; the render's own call reports the outcome.
bool cancel_export() { return native_cancel_export(); }

}  // namespace sorvane::native
