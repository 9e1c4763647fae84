// Source ranges back to back, each at its stored picture and recorded level.
// The first source with a picture sets the output's size and frame rate;
// other pictures are fitted into it. The sound track exists when any source
// has sound. A range's stretch lasts exactly its asked duration.
#pragma once

#include <memory>
#include <vector>

#include "export_plan.h"
#include "segment_player.h"
#include "source_clip.h"

namespace sorvane::engine {

class SequenceTimeline final : public Timeline {
 public:
  void append(std::unique_ptr<SourceClip> clip, MediaTime source_start, MediaTime duration);

  ExportPlan plan() const override;
  Status play(FrameSink& sink) override;

 private:
  std::vector<std::unique_ptr<SourceClip>> clips_;
  std::vector<Segment> segments_;
};

}  // namespace sorvane::engine
