#include "plain_renders.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine_console.h"
#include "export_driver.h"
#include "output_target.h"
#include "sequence_timeline.h"

namespace sorvane::engine {
namespace {

constexpr RenderCodes kExportVideoCodes{-2, -3, -4, "Export failed: "};
constexpr RenderCodes kSequenceCodes{-3, -4, -5, "Sequence export failed: "};
constexpr int32_t kExportVideoCompositionError = -1;
constexpr int32_t kSequenceInsertError = -2;

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// One source range, checked and opened: the step that places a clip into
// the composition. A range the source cannot supply is refused here.
Status insert_clip(SequenceTimeline& timeline, const char* path, double start, double duration,
                   ExportSession& session) {
  if (path == nullptr) return Status::failure("no clip path was given");
  if (!std::isfinite(start) || !std::isfinite(duration))
    return Status::failure("the range (" + number_text(start) + ", " + number_text(duration) +
                           ") of " + path + " is not a finite time range");
  if (start < 0 || duration < 0)
    return Status::failure("the range (" + number_text(start) + ", " + number_text(duration) +
                           ") of " + path + " is negative");
  auto clip = SourceClip::open(path, session.interrupt_callback());
  if (!clip.is_ok()) return clip.status();
  const MediaTime source_start = media_time_from_seconds(start);
  const MediaTime length = clip.value()->duration();
  if (length.ticks >= 0 && source_start >= length && duration > 0)
    return Status::failure("the range starting at " + number_text(start) + " s lies past the end of " +
                           path);
  timeline.append(std::move(clip.value()), source_start, media_time_from_seconds(duration));
  return Status::ok();
}

// The steps before any composition: the output path is checked and an old
// file there removed. Since that removal comes first, the output must never
// be one of the sources.
Status claim_output(const char* output_path, const char* const* sources, int32_t count) {
  if (output_path == nullptr) return Status::failure("no output path was given");
  for (int32_t i = 0; i < count; ++i)
    if (sources[i] != nullptr && is_same_file(sources[i], output_path))
      return Status::failure(std::string("the output ") + output_path + " is one of the clips");
  remove_existing_output(output_path);
  return Status::ok();
}

int32_t refuse_output(const Status& refusal, const RenderCodes& codes) {
  print_line(codes.failure_prefix + refusal.message());
  return codes.failed;
}

}  // namespace

int32_t export_video(const char* input_path, const char* output_path, double start_seconds,
                     double duration_seconds, bool use_hevc, native_progress_callback progress) {
  route_libav_log();
  if (Status claimed = claim_output(output_path, &input_path, 1); !claimed.is_ok())
    return refuse_output(claimed, kExportVideoCodes);

  auto session = std::make_shared<ExportSession>(progress);
  SequenceTimeline timeline;
  if (Status inserted = insert_clip(timeline, input_path, start_seconds, duration_seconds, *session);
      !inserted.is_ok()) {
    print_line("Composition error: " + inserted.message());
    return kExportVideoCompositionError;
  }
  const ExportOutcome outcome = run_export(timeline, output_path, use_hevc, session);
  if (outcome.end == ExportEnd::no_session) print_line("Failed to create export session");
  return render_code(outcome, kExportVideoCodes);
}

int32_t render_sequence(const char* const* clip_paths, const double* clip_starts,
                        const double* clip_durations, int32_t clip_count, const char* output_path,
                        bool use_hevc, native_progress_callback progress) {
  route_libav_log();
  print_line(
      "native_render_sequence: PLAIN back-to-back render (no music, no canopy duck, no slomo "
      "replay, no fades, no multi-song, no swell ending). If this render was supposed to be "
      "cinematic, the no-music fallback was taken — Phase C directives are dropped on this path.");
  if (clip_count < 0) {
    print_line("Failed to insert clip 0: the clip count " + std::to_string(clip_count) + " is negative");
    return kSequenceInsertError;
  }
  if (clip_count > 0 && (clip_paths == nullptr || clip_starts == nullptr || clip_durations == nullptr)) {
    print_line("Failed to insert clip 0: the clip list is missing");
    return kSequenceInsertError;
  }
  if (Status claimed = claim_output(output_path, clip_paths, clip_count); !claimed.is_ok())
    return refuse_output(claimed, kSequenceCodes);

  auto session = std::make_shared<ExportSession>(progress);
  SequenceTimeline timeline;
  for (int32_t i = 0; i < clip_count; ++i) {
    if (Status inserted = insert_clip(timeline, clip_paths[i], clip_starts[i], clip_durations[i], *session);
        !inserted.is_ok()) {
      print_line("Failed to insert clip " + std::to_string(i) + ": " + inserted.message());
      return kSequenceInsertError;
    }
  }
  return render_code(run_export(timeline, output_path, use_hevc, session), kSequenceCodes);
}

}  // namespace sorvane::engine
