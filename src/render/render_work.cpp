/*
 * Turns one accepted render into a single engine call and logs the choice. run_engine_render picks
 * the path from the clip count, the music and the branding; the sequence paths without music warn
 * about the branding or directives they drop, while the music paths share the request built by
 * music_render. That request takes its intro and outro counts and its fade-out point from the clip
 * helpers, which read the clip list in timeline order. No state is kept here between calls.
 */
#include "render/render_work.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include "common/log.h"
#include "common/path_text.h"
#include "common/real_format.h"
#include "native/render_operations.h"
#include "render/engine_clips.h"
#include "render/file_status.h"

namespace sorvane::render {
namespace {

using common::format_fixed;

// A value in the debugging form of an optional: Some("text"), Some(1.5), None.
std::string debug_text(const std::optional<std::string>& text) {
  if (!text) return "None";
  std::string quoted;
  // Quotes and backslashes get a backslash in front, so a name holding them still reads as one
  // quoted text in the log.
  for (char c : *text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return fmt::format("Some(\"{}\")", quoted);
}

std::string debug_real(const std::optional<double>& value) {
  return value ? fmt::format("Some({})", common::format_real_debug(*value)) : "None";
}

// Music is used only when it is a regular file (links followed): a folder
// or a device at the path would only fail the engine's load.
bool music_file_exists(const std::string& path) {
  // A path whose status cannot be read counts as no music file, so the caller falls back to a
  // render without music.
  const auto status = read_status(path);
  return status && S_ISREG(status->st_mode);
}

std::string cinematic_details(const RenderWork& work) {
  const RenderDirectives& d = work.directives;
  // An absent replay shows as -1 and absent lists as 0, so an empty list and a missing one look
  // the same in the log.
  return fmt::format("canopy={}/{}, replay_clip={}, transitions={}, songs={}, ending_style={}",
                     debug_real(work.options.canopy_start_secs), debug_real(work.options.canopy_end_secs),
                     d.replay ? d.replay->clip_index : -1, d.transitions ? d.transitions->size() : 0,
                     d.songs ? d.songs->paths.size() : 0, d.ending_style);
}

// Takes the engine's clips by value so the caller can move them in; the counts and the fade-out
// point come from the options' own clip list, which that move leaves intact.
native::MusicRender music_render(const RenderWork& work, std::vector<native::ClipInfo> clips) {
  const SequenceRenderOptions& o = work.options;
  native::MusicRender render;
  render.clips = std::move(clips);
  render.intro_clip_count = intro_clip_count(o.clips);
  render.outro_clip_count = outro_clip_count(o.clips);
  // run_engine_render gets here only with music_path set, so the empty fallback is not reached
  // from there.
  render.music_path = o.music_path.value_or("");
  render.output_path = o.output_path;
  render.music_start_offset = o.music_start_offset.value_or(0.0);
  render.music_fade_out_at = music_fade_out_point(o);
  render.use_hevc = work.use_hevc();
  render.canopy_start_secs = o.canopy_start_secs;
  render.canopy_end_secs = o.canopy_end_secs;
  render.ending_style = work.directives.ending_style;
  render.songs = work.directives.songs;
  render.transitions = work.directives.transitions;
  render.replay = work.directives.replay;
  render.duck_intro = o.duck_intro;
  return render;
}

void log_start(const RenderWork& work, bool branded) {
  const SequenceRenderOptions& o = work.options;
  auto logger = log::logger(log::kRender);
  logger->info("🎬 Starting native render: {} clips → {}{}{}", o.clips.size(), o.output_path,
               o.music_path ? " (with music)" : "", branded ? " (branded)" : "");
  for (size_t i = 0; i < o.clips.size(); ++i) {
    const ClipInfo& clip = o.clips[i];
    logger->info("  Clip {}: {}s-{}s ({}s) from {}", i + 1, format_fixed(clip.trim_in, 1),
                 format_fixed(clip.trim_out, 1), format_fixed(clip.trim_out - clip.trim_in, 1),
                 common::last_path_component(clip.path));
  }
}

}  // namespace

// Counting stops at the first clip of another type or of none: intro, intro, untyped, intro gives
// 2. An absent type compares unequal to the text, so it needs no check of its own.
int32_t intro_clip_count(const std::vector<ClipInfo>& clips) {
  int32_t count = 0;
  for (auto it = clips.begin(); it != clips.end() && it->video_type == "intro"; ++it) ++count;
  return count;
}

// The same rule walked from the end: untyped, outro, outro gives 2, while outro, untyped gives 0.
int32_t outro_clip_count(const std::vector<ClipInfo>& clips) {
  int32_t count = 0;
  for (auto it = clips.rbegin(); it != clips.rend() && it->video_type == "outro"; ++it) ++count;
  return count;
}

// A point sent with the request is returned unchanged, even a negative one; the floor of 0 holds
// only for a derived point.
double music_fade_out_point(const SequenceRenderOptions& options) {
  if (options.music_fade_out_at) return *options.music_fade_out_at;
  double total = 0.0;
  double outro = 0.0;
  // Index of the first trailing outro clip, so an outro placed earlier in the timeline counts as
  // body. The count cannot exceed the list's size, so the unsigned subtraction does not wrap, even
  // for an empty list.
  const size_t outro_from = options.clips.size() - static_cast<size_t>(outro_clip_count(options.clips));
  for (size_t i = 0; i < options.clips.size(); ++i) {
    const double duration = options.clips[i].trim_out - options.clips[i].trim_in;
    total += duration;
    if (i >= outro_from) outro += duration;
  }
  // Clips of 10 s and 20 s followed by a 5 s outro give 35 - 5 - 3 = 27; a lone 2 s clip that is
  // no outro gives -1, returned as 0.
  const double point = total - outro - 3.0;
  return point > 0.0 ? point : 0.0;
}

// Each branch returns its own engine call, so no render makes two. The order of the checks
// matters: the code after them relies on music_path being set and on having found a regular file
// there.
native::Status run_engine_render(const RenderWork& work) {
  const SequenceRenderOptions& o = work.options;
  auto logger = log::logger(log::kRender);
  // Either a logo or a customer name makes the render branded; a dropzone name or jump date alone
  // does not.
  const bool branded = o.logo_path.has_value() || o.customer_name.has_value();
  const bool cinematic = has_cinematic_directives(o, work.directives);
  log_start(work, branded);
  std::vector<native::ClipInfo> clips = engine_clips(o.clips);

  // One clip with music or branding skips this shortcut and goes through the sequence paths below.
  if (clips.size() == 1 && !o.music_path && !branded) {
    const ClipInfo& clip = o.clips.front();
    const double duration = clip.trim_out - clip.trim_in;
    logger->info("📹 Exporting single clip: {}s - {}s ({}s duration)", format_fixed(clip.trim_in, 1),
                 format_fixed(clip.trim_out, 1), format_fixed(duration, 1));
    // The engine takes a start and a length here, not an end: a range of 12 s to 20 s is passed as
    // 12 and 8.
    return native::export_video(clip.path, o.output_path, clip.trim_in, duration, work.use_hevc());
  }
  // Must come before the file check, which dereferences music_path.
  if (!o.music_path) {
    if (branded) {
      logger->warn(
          "⚠️ BRANDING SKIPPED: render has customer branding but no music track — the no-music path "
          "applies no logo watermark, no title card and no fade-to-black/outro-aware ending "
          "(customer: {}, dropzone: {})",
          debug_text(o.customer_name), debug_text(o.dropzone_name));
    }
    if (cinematic) {
      logger->warn(
          "⚠️ CINEMATIC DIRECTIVES SKIPPED: render carries cinematic directives but no music track — the "
          "no-music path carries no canopy duck, slomo exit replay, fade/dissolve transitions, multi-song "
          "laydown or music-swell ending; they are silently dropped ({})",
          cinematic_details(work));
    }
    logger->info("📹 Rendering sequence of {} clips", clips.size());
    return native::render_sequence(clips, o.output_path, work.use_hevc());
  }
  // A missing music file degrades the render instead of failing it. A lone clip that lands here
  // goes through render_sequence, since the shortcut above asks for no music path at all.
  if (!music_file_exists(*o.music_path)) {
    logger->warn("Music file not found: {}, rendering without music", *o.music_path);
    if (branded) {
      logger->warn(
          "⚠️ BRANDING SKIPPED: the no-music render path applies no logo watermark, no title card and no "
          "fade-to-black/outro-aware ending (customer: {}, dropzone: {})",
          debug_text(o.customer_name), debug_text(o.dropzone_name));
    }
    if (cinematic) {
      logger->warn(
          "⚠️ CINEMATIC DIRECTIVES SKIPPED: the no-music render path (music file missing) carries no canopy "
          "duck, slomo exit replay, fade/dissolve transitions, multi-song laydown or music-swell ending — "
          "they are silently dropped ({})",
          cinematic_details(work));
    }
    return native::render_sequence(clips, o.output_path, work.use_hevc());
  }
  // The local clip list is given away here, so the log lines below take their count from the
  // request.
  native::MusicRender render = music_render(work, std::move(clips));
  if (branded) {
    logger->info("📹 Branded render: {} clips, music (offset={}s), branding: {}/{}", render.clips.size(),
                 format_fixed(render.music_start_offset, 1), debug_text(o.customer_name),
                 debug_text(o.dropzone_name));
    const native::BrandingInfo branding{o.logo_path, o.customer_name, o.dropzone_name, o.jump_date, 0.0};
    return native::render_sequence_branded(render, branding);
  }
  logger->info("📹 Rendering {} clips with music (offset={}s, fadeout={}s, intro_clips={}, outro_clips={})",
               render.clips.size(), format_fixed(render.music_start_offset, 1),
               format_fixed(render.music_fade_out_at, 1), render.intro_clip_count, render.outro_clip_count);
  return native::render_sequence_with_music(render);
}

}  // namespace sorvane::render
