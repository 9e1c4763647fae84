/*
 * Renders both reels through the same stages and stops at the first that fails. The output path is
 * checked against the sources before any source is opened, then place_clip opens the ranges and
 * lays them end to end, lay_music fits the music under their total length, and run_export plays
 * the resulting ReelTimeline. One ExportSession serves the whole render, and its interrupt
 * callback goes to the source openings and the timeline alike. The two renders number their
 * failures differently, so a code has meaning only together with the function that returned it.
 */
#include "reel_renders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "display_orientation.h"
#include "engine_console.h"
#include "export_driver.h"
#include "reel_timeline.h"
#include "render_inputs.h"

namespace sorvane::engine {
namespace {

constexpr int32_t kReelNoPicture = -1;
constexpr int32_t kReelInsertError = -3;
constexpr int32_t kReelNoSession = -4;
constexpr int32_t kReelUnfinished = -5;
constexpr const char* kReelFailurePrefix = "[Reel] Failed: ";

// These codes cover the export itself and a refused output path; the constants below cover what
// stops a sequence before its export starts.
constexpr RenderCodes kSequenceCodes{-5, -6, -7, "[VerticalSequence] Failed: "};
constexpr int32_t kSequenceNoPicture = -2;
constexpr int32_t kSequenceInsertError = -3;
constexpr int32_t kSequenceNoLength = -4;

enum class Placing { placed, no_picture, bad_range };

struct PlaceOutcome {
  Placing result;
  std::string message;
};

// Opens one clip range and appends it at the end of `clips`.
PlaceOutcome place_clip(const char* path, double start, double duration, std::optional<double> centre,
                        ExportSession& session, std::vector<ReelClip>& clips) {
  // A file that cannot be opened has no picture to show, like one without.
  if (path == nullptr) return {Placing::no_picture, "no clip path was given"};
  // The source is open just for these checks and closes on return. ReelClip keeps the path and the
  // facts found, and the timeline opens the file again when it plays.
  auto clip = SourceClip::open(path, session.interrupt_callback());
  if (!clip.is_ok()) return {Placing::no_picture, clip.status().message()};
  const AVStream* video = clip.value()->video();
  if (video == nullptr) return {Placing::no_picture, std::string(path) + " has no picture"};
  // The picture is checked before the range, so a clip that fails both is reported as having no
  // picture.
  if (Status range = check_clip_range(*clip.value(), start, duration); !range.is_ok())
    return {Placing::bad_range, range.message()};
  // Starts are summed in whole ticks, not seconds, so neighbouring clips meet without a gap or
  // overlap: lengths of 1200 and 600 ticks put a third clip at 1800.
  const MediaTime at = clips.empty() ? MediaTime{0} : clips.back().at + clips.back().length;
  clips.push_back(ReelClip{path, at, media_time_from_seconds(duration), media_time_from_seconds(start), centre,
                           display_quarter_turns(video), clip.value()->audio() != nullptr});
  return {Placing::placed, {}};
}

// The music under a reel of `reel_length`: from the offset (a negative one
// counts as the music's start) for as long as both last. None when the
// file cannot be read, has no sound or nothing of it is left to play.
std::optional<BusPiece> lay_music(const char* music_path, double offset, MediaTime reel_length,
                                  ExportSession& session) {
  // Unusable music is left out and does not fail the reel.
  if (music_path == nullptr || !std::isfinite(offset)) return std::nullopt;
  auto music = SourceClip::open(music_path, session.interrupt_callback());
  if (!music.is_ok() || music.value()->audio() == nullptr) return std::nullopt;
  const double from = std::max(offset, 0.0);
  const double known = music.value()->duration_seconds();
  // A negative duration means the length is unknown, and infinity then lets the reel's length win
  // the minimum. With 30 s of music and an offset of 15 s, a 20 s reel gets 15 s of music; an
  // offset of 40 s leaves -10 s, so none is laid.
  const double music_left = known >= 0 ? known - from : std::numeric_limits<double>::infinity();
  const double length = std::min(to_seconds(reel_length), music_left);
  if (!(length > 0)) return std::nullopt;
  const MediaTime ticks = media_time_from_seconds(length);
  // A positive length shorter than a tick can still come out as zero ticks.
  if (ticks.ticks <= 0) return std::nullopt;
  return BusPiece{music_path, MediaTime{0}, ticks, media_time_from_seconds(from)};
}

}  // namespace

int32_t render_vertical_reel(const char* input_path, double start, double duration, const char* music_path,
                             double music_offset, const char* output_path, native_progress_callback progress) {
  route_libav_log();
  // The music path may be null; claim_output skips null entries.
  const char* sources[] = {input_path, music_path};
  if (Status claimed = claim_output(output_path, sources, 2); !claimed.is_ok()) {
    report_failure(kReelFailurePrefix, claimed.message());
    return kReelUnfinished;
  }
  auto session = std::make_shared<ExportSession>(progress);
  std::vector<ReelClip> clips;
  const PlaceOutcome placed = place_clip(input_path, start, duration, std::nullopt, *session, clips);
  switch (placed.result) {
    case Placing::placed: break;
    // The single reel prints nothing for these; the caller still learns why.
    case Placing::no_picture: note_failure(placed.message); return kReelNoPicture;
    case Placing::bad_range: note_failure(placed.message); return kReelInsertError;
  }
  // The length is read before the clips are moved into the timeline. Function arguments have no
  // fixed order of evaluation, so reading it from the vector inside the call below could find the
  // vector already emptied.
  const MediaTime length = clips.front().length;
  ReelTimeline timeline(std::move(clips), lay_music(music_path, music_offset, length, *session),
                        session->interrupt_callback());
  const ExportOutcome outcome = run_export(timeline, output_path, false, session);
  switch (outcome.end) {
    case ExportEnd::completed: return 0;
    case ExportEnd::no_session: return kReelNoSession;
    case ExportEnd::failed:
    case ExportEnd::cancelled: break;
  }
  // A cancelled export carries no error: its line ends after the prefix.
  if (outcome.error.empty())
    print_line(kReelFailurePrefix);
  else
    report_failure(kReelFailurePrefix, outcome.error);
  return kReelUnfinished;
}

int32_t render_vertical_sequence(const char* const* clip_paths, const double* clip_starts,
                                 const double* clip_durations, const double* crop_centres, int32_t clip_count,
                                 const char* music_path, double music_offset, const char* output_path,
                                 native_progress_callback progress) {
  route_libav_log();
  // Clip numbers in the message count from 0, and faults of the list as a whole are reported under
  // clip 0 too.
  const auto refuse_clip = [](int32_t clip, const std::string& cause) {
    report_failure("[VerticalSequence] Failed to insert clip " + std::to_string(clip) + ": ", cause);
    return kSequenceInsertError;
  };
  // A negative count must stop here, before it is used as an array length below. A count of 0
  // passes even with null arrays and ends at the length check with -4.
  if (clip_count < 0) return refuse_clip(0, "the clip count " + std::to_string(clip_count) + " is negative");
  if (clip_count > 0 &&
      (clip_paths == nullptr || clip_starts == nullptr || clip_durations == nullptr || crop_centres == nullptr))
    return refuse_clip(0, "the clip list is missing");

  std::vector<const char*> sources;
  if (clip_count > 0) sources.assign(clip_paths, clip_paths + clip_count);
  sources.push_back(music_path);
  if (Status claimed = claim_output(output_path, sources.data(), static_cast<int32_t>(sources.size()));
      !claimed.is_ok()) {
    report_failure(kSequenceCodes.failure_prefix, claimed.message());
    return kSequenceCodes.failed;
  }

  auto session = std::make_shared<ExportSession>(progress);
  std::vector<ReelClip> clips;
  MediaTime length{0};
  for (int32_t i = 0; i < clip_count; ++i) {
    // The centre is passed as a present value for each clip, so NaN or infinity reaches
    // reel_crop_centre and becomes 0.5, the middle.
    const PlaceOutcome placed =
        place_clip(clip_paths[i], clip_starts[i], clip_durations[i], crop_centres[i], *session, clips);
    if (placed.result == Placing::no_picture) {
      note_failure(placed.message);
      return kSequenceNoPicture;
    }
    if (placed.result == Placing::bad_range) return refuse_clip(i, placed.message);
    length = length + clips.back().length;
  }
  // Zero durations pass the range check one by one, so a reel made up of nothing else is caught
  // here, as is an empty clip list.
  if (length <= MediaTime{0}) return kSequenceNoLength;

  ReelTimeline timeline(std::move(clips), lay_music(music_path, music_offset, length, *session),
                        session->interrupt_callback());
  return render_code(run_export(timeline, output_path, false, session), kSequenceCodes);
}

}  // namespace sorvane::engine
