/*
 * Runs the two plain exports along one path: claim the output, open each clip range and append it
 * to a timeline, run the export, and turn its outcome into the caller's code. One session is
 * shared by the opening of the clips and the export. Each step returns at its first failure, so
 * the export starts only with every clip in place.
 */
#include "plain_renders.h"

#include <memory>
#include <string>

#include "engine_console.h"
#include "export_driver.h"
#include "render_inputs.h"
#include "sequence_timeline.h"

namespace sorvane::engine {
namespace {

// The codes leave room for the errors returned outside the export itself: -1 for the composition
// in export_video, -2 for a clip insert in render_sequence.
constexpr RenderCodes kExportVideoCodes{-2, -3, -4, "Export failed: "};
constexpr RenderCodes kSequenceCodes{-3, -4, -5, "Sequence export failed: "};
constexpr int32_t kExportVideoCompositionError = -1;
constexpr int32_t kSequenceInsertError = -2;

// One source range, checked and opened: the step that places a clip into
// the composition. A range the source cannot supply is refused here.
Status insert_clip(SequenceTimeline& timeline, const char* path, double start, double duration,
                   ExportSession& session) {
  auto clip = open_clip_range(path, start, duration, session);
  if (!clip.is_ok()) return clip.status();
  // The range is converted to media time only after open_clip_range has accepted it in seconds.
  // The timeline takes over the opened clip.
  timeline.append(std::move(clip.value()), media_time_from_seconds(start), media_time_from_seconds(duration));
  return Status::ok();
}

// A refused output is reported with the same prefix and code as a failed export, so the caller
// cannot tell them apart by the number.
int32_t refuse_output(const Status& refusal, const RenderCodes& codes) {
  report_failure(codes.failure_prefix, refusal.message());
  return codes.failed;
}

}  // namespace

int32_t export_video(const char* input_path, const char* output_path, double start_seconds,
                     double duration_seconds, bool use_hevc, native_progress_callback progress) {
  route_libav_log();
  // The single path is passed as a list of one, the form render_sequence uses. The claim comes
  // first, so a refused output costs no opening of sources.
  if (Status claimed = claim_output(output_path, &input_path, 1); !claimed.is_ok())
    return refuse_output(claimed, kExportVideoCodes);

  auto session = std::make_shared<ExportSession>(progress);
  SequenceTimeline timeline;
  if (Status inserted = insert_clip(timeline, input_path, start_seconds, duration_seconds, *session);
      !inserted.is_ok()) {
    report_failure("Composition error: ", inserted.message());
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
    report_failure("Failed to insert clip 0: ", "the clip count " + std::to_string(clip_count) + " is negative");
    return kSequenceInsertError;
  }
  // Null lists are accepted when the count is 0: the loop below then does nothing and an empty
  // timeline goes to run_export. This test must precede claim_output and the loop, which are
  // handed the lists.
  if (clip_count > 0 && (clip_paths == nullptr || clip_starts == nullptr || clip_durations == nullptr)) {
    report_failure("Failed to insert clip 0: ", "the clip list is missing");
    return kSequenceInsertError;
  }
  if (Status claimed = claim_output(output_path, clip_paths, clip_count); !claimed.is_ok())
    return refuse_output(claimed, kSequenceCodes);

  auto session = std::make_shared<ExportSession>(progress);
  SequenceTimeline timeline;
  // Clips are appended in list order, and the first one that fails ends the render. The index in
  // the message counts from 0, so the third clip is reported as clip 2.
  for (int32_t i = 0; i < clip_count; ++i) {
    if (Status inserted = insert_clip(timeline, clip_paths[i], clip_starts[i], clip_durations[i], *session);
        !inserted.is_ok()) {
      report_failure("Failed to insert clip " + std::to_string(i) + ": ", inserted.message());
      return kSequenceInsertError;
    }
  }
  return render_code(run_export(timeline, output_path, use_hevc, session), kSequenceCodes);
}

}  // namespace sorvane::engine
