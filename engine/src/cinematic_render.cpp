/*
 * Carries one export from the caller's raw arguments to a return code. render_cinematic checks the
 * clip list, claims the output, reads the clips, lays out the timeline, places the music, works
 * out the volume automation and the optional branding, and then hands picture and sound to the
 * export driver. The order matters: music is placed against the timeline's music end, and the
 * automation needs the song switches found during that placement. One shared session supplies the
 * interrupt callback for the opened files and then goes to the driver. A failing step reports its
 * cause and ends the render.
 */
#include "cinematic_render.h"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "branding_overlay.h"
#include "cinematic_render_timeline.h"
#include "decimal_text.h"
#include "display_orientation.h"
#include "engine_console.h"
#include "export_driver.h"
#include "music_placement.h"
#include "render_inputs.h"
#include "sound_automation.h"

namespace sorvane::engine {
namespace {

constexpr RenderCodes kCinematicCodes{-4, -5, -6, "Branded render failed: "};
constexpr int32_t kInsertError = -2;
constexpr int32_t kMusicError = -3;

// Reports the cause and hands the code back, so a failing step can end the render in one return
// statement.
int32_t refuse(int32_t code, const std::string& prefix, const std::string& cause) {
  report_failure(prefix, cause);
  return code;
}

std::string text_or_empty(const char* text) { return text == nullptr ? std::string() : std::string(text); }

// The facts of every clip, each range checked and its source opened once
// (and closed again: the render opens sources only around their turn).
Result<std::vector<ClipFacts>> read_clip_facts(const CinematicArgs& args, ExportSession& session,
                                              int& failed_clip) {
  std::vector<ClipFacts> facts;
  for (int32_t i = 0; i < args.clip_count; ++i) {
    // Set before the attempt, so that after a failure the caller can name the clip that caused it.
    failed_clip = i;
    auto clip = open_clip_range(args.clip_paths[i], args.clip_starts[i], args.clip_durations[i], session);
    if (!clip.is_ok()) return clip.status();
    ClipFacts f;
    f.start = media_time_from_seconds(args.clip_starts[i]);
    f.duration = media_time_from_seconds(args.clip_durations[i]);
    // The stream belongs to the clip opened in this pass and goes away with it; only plain values
    // are kept in the facts.
    const AVStream* video = clip.value()->video();
    f.has_video = video != nullptr;
    f.has_audio = clip.value()->audio() != nullptr;
    if (video != nullptr) {
      f.width = video->codecpar->width;
      f.height = video->codecpar->height;
      f.quarter_turns = display_quarter_turns(video);
    }
    facts.push_back(f);
  }
  return facts;
}

EditRequest edit_request(const CinematicArgs& args, std::vector<ClipFacts> facts) {
  EditRequest edit;
  edit.clips = std::move(facts);
  edit.intro_count = args.intro_count;
  edit.outro_count = args.outro_count;
  // Kinds and durations count only as a pair: if either array is missing, both stay empty. Each is
  // read for clip_count entries, so the caller must supply that many.
  if (args.transition_kinds != nullptr && args.transition_durations != nullptr) {
    edit.transition_kinds.assign(args.transition_kinds, args.transition_kinds + args.clip_count);
    edit.transition_durations.assign(args.transition_durations, args.transition_durations + args.clip_count);
  }
  edit.replay = {args.replay_clip, args.replay_position, args.replay_length, args.replay_speed,
                 args.replay_style};
  return edit;
}

// A music file's playing length; unknown lengths play as long as needed.
double sound_length(const SourceClip& clip) {
  const double seconds = clip.duration_seconds();
  // A NaN duration fails this comparison too and counts as unknown.
  return seconds >= 0 ? seconds : std::numeric_limits<double>::infinity();
}

struct Song {
  std::string path;
  double switch_at;
};

// What lay_music hands on: the pieces become the music bus, and the switch times go to the sound
// automation.
struct MusicBed {
  std::vector<BusPiece> pieces;
  std::vector<double> song_switches;  // of a plan of two songs or more
};

// Opens the music (and the songs of a plan) and places it; -3 with its
// line when it cannot be used.
Result<MusicBed> lay_music(const CinematicArgs& args, const CinematicTimeline& timeline,
                           ExportSession& session) {
  const std::string music_path = text_or_empty(args.music_path);
  // A null path becomes a failed open, so a missing path, an unreadable file and a file without
  // sound share one message. The main music file must open even when a plan of songs will play in
  // its place.
  auto music = args.music_path == nullptr ? Result<std::unique_ptr<SourceClip>>(Status::failure("no path"))
                                          : SourceClip::open(music_path, session.interrupt_callback());
  if (!music.is_ok() || music.value()->audio() == nullptr)
    return Status::failure("No audio track in music file: " + music_path);

  std::vector<Song> songs;
  // Entries with a null path are dropped, and a plan needs two songs after that. Three entries
  // with two nulls leave one song, which is cleared below, and the main music plays instead.
  if (args.song_paths != nullptr && args.song_switch_times != nullptr && args.song_count >= 2)
    for (int32_t i = 0; i < args.song_count; ++i)
      if (args.song_paths[i] != nullptr) songs.push_back({args.song_paths[i], args.song_switch_times[i]});
  if (songs.size() < 2) songs.clear();

  if (!std::isfinite(args.music_offset))
    return Status::failure("Failed to insert music: the music start offset " + decimal_text(args.music_offset) +
                           " is not a finite time");
  // Timings are added in the order of songs, one for each. The source index of a placed piece is
  // later used to look up its path in songs, so the two lists must stay parallel.
  std::vector<SongTiming> timings;
  for (size_t k = 0; k < songs.size(); ++k) {
    auto song = SourceClip::open(songs[k].path, session.interrupt_callback());
    if (!song.is_ok() || song.value()->audio() == nullptr)
      return Status::failure("No audio track in song " + std::to_string(k) + ": " + songs[k].path);
    if (!std::isfinite(songs[k].switch_at))
      return Status::failure("Failed to insert music: the switch time " + decimal_text(songs[k].switch_at) +
                             " of song " + std::to_string(k) + " is not a finite time");
    timings.push_back({songs[k].switch_at, sound_length(*song.value())});
  }

  MusicBed bed;
  // Without a plan all pieces come from the main music file, whatever source index they carry.
  for (const MusicPiece& piece : place_music(args.music_offset, to_seconds(timeline.music_end),
                                             sound_length(*music.value()), timings))
    bed.pieces.push_back({songs.empty() ? music_path : songs[piece.source].path, piece.at, piece.length,
                          piece.source_start});
  for (const Song& song : songs) bed.song_switches.push_back(song.switch_at);
  return bed;
}

// Converts the timeline's ticks to seconds for automate_sound. The fields are filled by position,
// so the order must follow EditTimes.
EditTimes edit_times(const CinematicTimeline& t) {
  return {to_seconds(t.total),    to_seconds(t.music_end), to_seconds(t.bed_in),
          to_seconds(t.last_content_start), t.content_count, t.outro_count};
}

// Picks one track's sounds, so that overlapping clips can be mixed from separate buses. A piece's
// clip number indexes paths, which must therefore keep the caller's clip order.
std::vector<BusPiece> clip_sound_pieces(const CinematicTimeline& timeline, const std::vector<std::string>& paths,
                                        int track) {
  std::vector<BusPiece> pieces;
  for (const SoundPiece& piece : timeline.sounds)
    if (piece.track == track) pieces.push_back({paths[piece.clip], piece.at, piece.length, piece.source_start});
  return pieces;
}

}  // namespace

int32_t render_cinematic(const CinematicArgs& args, const Branding& branding) {
  route_libav_log();
  // Checked first because the count is used below as an array length.
  if (args.clip_count < 0)
    return refuse(kInsertError, "Failed to insert clip 0: ",
                  "the clip count " + std::to_string(args.clip_count) + " is negative");
  if (args.clip_count > 0 &&
      (args.clip_paths == nullptr || args.clip_starts == nullptr || args.clip_durations == nullptr))
    return refuse(kInsertError, "Failed to insert clip 0: ", "the clip list is missing");

  // Collects the path of each input, null entries included, for claim_output to receive along with
  // the output path. It runs before the check for zero clips, so an output that cannot be claimed
  // is reported ahead of an empty edit.
  std::vector<const char*> sources;
  if (args.clip_count > 0) sources.assign(args.clip_paths, args.clip_paths + args.clip_count);
  sources.push_back(args.music_path);
  if (args.song_paths != nullptr)
    for (int32_t i = 0; i < args.song_count; ++i) sources.push_back(args.song_paths[i]);
  if (Status claimed = claim_output(args.output_path, sources.data(), static_cast<int32_t>(sources.size()));
      !claimed.is_ok())
    return refuse(kCinematicCodes.failed, kCinematicCodes.failure_prefix, claimed.message());
  // Nothing to place is refused rather than written as an empty file.
  if (args.clip_count == 0) return refuse(kInsertError, "Failed to insert clip 0: ", "the edit has no clips");

  // Shared because run_export receives it too; the interrupt callbacks given to opened files come
  // from this same session.
  auto session = std::make_shared<ExportSession>(args.progress);
  int failed_clip = 0;
  auto facts = read_clip_facts(args, *session, failed_clip);
  if (!facts.is_ok())
    return refuse(kInsertError, "Failed to insert clip " + std::to_string(failed_clip) + ": ",
                  facts.status().message());
  CinematicTimeline timeline = lay_out_edit(edit_request(args, std::move(facts.value())));
  for (const std::string& line : timeline.messages) print_line(line);
  // Clips may exist and still lay out to nothing; this stops before any music is opened.
  if (timeline.total <= MediaTime{0})
    return refuse(kCinematicCodes.failed, kCinematicCodes.failure_prefix, "the edit has no length");

  auto music = lay_music(args, timeline, *session);
  if (!music.is_ok()) return refuse(kMusicError, "", music.status().message());
  BedRequest bed_request{args.music_fade_out_at, args.duck_start, args.duck_end, args.ending_style,
                         args.duck_intro, music.value().song_switches};
  SoundAutomation automation = automate_sound(edit_times(timeline), bed_request);
  for (const std::string& line : automation.messages) print_line(line);

  const BrandingTexts texts{text_or_empty(branding.logo_path), text_or_empty(branding.customer_name),
                           text_or_empty(branding.dropzone_name), text_or_empty(branding.jump_date)};
  // This function owns the overlay and the render timeline gets a bare pointer. Declared before
  // render, it is destroyed after it.
  std::unique_ptr<BrandingOverlay> overlay;
  if (wants_branding(texts)) {
    auto built = BrandingOverlay::build(texts, to_seconds(timeline.total), timeline.outro_count);
    if (!built.is_ok())
      return refuse(kCinematicCodes.failed, kCinematicCodes.failure_prefix, built.status().message());
    overlay = std::move(built.value());
  }

  const std::vector<std::string> paths(args.clip_paths, args.clip_paths + args.clip_count);
  const AVIOInterruptCB interrupt = session->interrupt_callback();
  std::vector<SoundBus> buses;
  // The music follows the bed automation. Clip sound has one bus, or two when the timeline uses a
  // second track, and both follow the same clip automation.
  buses.emplace_back(std::move(music.value().pieces), automation.bed, interrupt);
  buses.emplace_back(clip_sound_pieces(timeline, paths, 0), automation.clip_sound, interrupt);
  if (timeline.two_track) buses.emplace_back(clip_sound_pieces(timeline, paths, 1), automation.clip_sound, interrupt);

  // The timeline is moved away here, so everything that reads it, such as the clip sounds and
  // two_track, has to come earlier.
  CinematicRenderTimeline render(std::move(timeline), paths, SoundMix(std::move(buses)), interrupt,
                                 overlay.get());
  const ExportOutcome outcome = run_export(render, args.output_path, args.use_hevc, session);
  // Turns the driver's outcome into this entry point's own codes and failure prefix.
  return render_code(outcome, kCinematicCodes);
}

}  // namespace sorvane::engine
