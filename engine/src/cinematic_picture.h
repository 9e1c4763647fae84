// The picture of the cinematic timeline, one output frame at a time: the
// visible layers of the instant, each source picture brought to cover the
// 1920 x 1080 frame (display rotation, centre crop, scale), blended by its
// opacity over black. Sources are opened when their first picture is a
// second away and closed after their last one, so only the clips around
// the current instant hold a decoder.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cinematic_timeline.h"
#include "export_plan.h"
#include "picture_filter.h"
#include "picture_instructions.h"
#include "source_picture_reader.h"

namespace sorvane::engine {

VideoFormat cinematic_video_format();

class CinematicPicture {
 public:
  CinematicPicture(const CinematicTimeline& timeline, std::vector<std::string> clip_paths,
                   const AVIOInterruptCB& interrupt);

  // The composed picture of output frame `index`; valid until the next call.
  Result<const AVFrame*> frame(int64_t index);

 private:
  struct OpenSource {
    std::unique_ptr<SourcePictureReader> reader;
    std::optional<PictureFilter> fill;
    int64_t filled_timestamp = AV_NOPTS_VALUE;
    FramePtr filled;
  };
  struct Visible {
    const AVFrame* picture;
    double opacity;
  };

  Result<OpenSource*> source(int clip);
  const PicturePiece* piece_at(int track, MediaTime t) const;
  Result<const AVFrame*> layer_picture(const PictureLayer& layer, int64_t index, MediaTime t);
  Result<const AVFrame*> cover_frame(OpenSource& source, const ClipPlacement& placement,
                                     const AVFrame* picture);
  Result<const AVFrame*> compose(const std::vector<Visible>& visible);
  Status open_upcoming(MediaTime t, int64_t index);
  void close_finished(MediaTime t);

  const CinematicTimeline& timeline_;
  std::vector<std::string> clip_paths_;
  AVIOInterruptCB interrupt_;
  VideoFormat format_;
  std::vector<PictureInstruction> instructions_;
  size_t instruction_ = 0;
  std::vector<PicturePiece> upcoming_;  // pieces by start
  size_t next_upcoming_ = 0;
  std::map<int, MediaTime> last_use_;   // clip -> end of its last piece
  std::map<int, OpenSource> open_;
  FramePtr canvas_;
  FramePtr black_;
};

}  // namespace sorvane::engine
