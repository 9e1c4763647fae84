// A 9:16 reel as a timeline for the export driver: clip ranges back to back
// at 1080 x 1920 and 30 frames per second, each picture turned upright,
// cropped to its 9:16 column and scaled to fill the frame; the clips' own
// sound and the music summed at their recorded levels.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "export_plan.h"
#include "sound_mix.h"

namespace sorvane::engine {

struct ReelClip {
  std::string path;
  MediaTime at, length, source_start;
  std::optional<double> crop_centre;  // none: the middle of a wider picture
  int quarter_turns = 0;
  bool has_sound = false;
};

VideoFormat reel_video_format();

class ReelTimeline final : public Timeline {
 public:
  // `clips` in timeline order, back to back; `music` (if any) lies from 0.
  ReelTimeline(std::vector<ReelClip> clips, std::optional<BusPiece> music, const AVIOInterruptCB& interrupt);

  ExportPlan plan() const override;
  Status play(FrameSink& sink) override;

 private:
  std::vector<ReelClip> clips_;
  std::optional<BusPiece> music_;
  AVIOInterruptCB interrupt_;
};

}  // namespace sorvane::engine
