// The cinematic edit as a timeline for the export driver: 1920 x 1080 at
// 30 frames per second, BT.709, with the mixed sound, each picture
// followed by the sound up to the next one so the file stays interleaved.
#pragma once

#include <string>
#include <vector>

#include "cinematic_timeline.h"
#include "export_plan.h"
#include "sound_mix.h"

namespace sorvane::engine {

// What is drawn over the composed picture (the branding); the picture
// handed over is the frame's own writable copy.
class PictureOverlay {
 public:
  virtual ~PictureOverlay() = default;
  virtual Status draw(AVFrame* picture, MediaTime at) = 0;
};

class CinematicRenderTimeline final : public Timeline {
 public:
  CinematicRenderTimeline(CinematicTimeline layout, std::vector<std::string> clip_paths, SoundMix mix,
                          const AVIOInterruptCB& interrupt, PictureOverlay* overlay = nullptr);

  ExportPlan plan() const override;
  Status play(FrameSink& sink) override;

 private:
  CinematicTimeline layout_;
  std::vector<std::string> clip_paths_;
  SoundMix mix_;
  AVIOInterruptCB interrupt_;
  PictureOverlay* overlay_;
};

}  // namespace sorvane::engine
