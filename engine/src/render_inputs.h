// The checks every render makes of what the caller hands it before any
// composition: the output path and each clip range, opened from its source.
#pragma once

#include <cstdint>
#include <memory>

#include "export_session.h"
#include "source_clip.h"

namespace sorvane::engine {

// Refuses a missing output path and an output that is one of `sources`
// (replacing it would destroy footage). An old file at the output path is
// left alone here: only a completed export replaces it.
Status claim_output(const char* output_path, const char* const* sources, int32_t count);

// A range of an opened source: a finite non-negative start and length,
// and a start before the source's end.
Status check_clip_range(const SourceClip& clip, double start, double duration);

// A clip range as given: a path, a finite non-negative start and length,
// and a start before the source's end. The source comes back opened.
Result<std::unique_ptr<SourceClip>> open_clip_range(const char* path, double start, double duration,
                                                    ExportSession& session);

}  // namespace sorvane::engine
