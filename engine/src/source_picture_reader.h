// The pictures of one source, read on demand for a timeline that asks for
// source instants mostly in order: reading goes forward, and an instant
// earlier than the picture on hand (a replayed moment) seeks back.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "media_time.h"
#include "source_clip.h"
#include "stream_decoder.h"

namespace sorvane::engine {

class SourcePictureReader {
 public:
  static Result<std::unique_ptr<SourcePictureReader>> open(const std::string& path,
                                                          const AVIOInterruptCB& interrupt);

  // The picture shown at `instant`: the last one due at or before it, or
  // the first one for an instant before any. Null when the source has
  // none. Fails when the pictures end well before the instant (the source
  // ran out). Valid until the next call.
  Result<const AVFrame*> picture_at(SourceInstant instant);

 private:
  SourcePictureReader() = default;
  Status restart_at(SourceInstant instant);
  Status read_ahead();  // one more decoded picture, or the end
  int64_t timestamp_of(const AVFrame* frame) const;
  bool due(const AVFrame* frame, SourceInstant instant) const;

  std::unique_ptr<SourceClip> clip_;
  std::optional<StreamDecoder> decoder_;
  PacketPtr packet_;
  FramePtr current_;
  bool current_is_first_ = false;  // taken after (re)starting, due or not
  std::optional<SourceInstant> started_for_;
  std::deque<FramePtr> ahead_;
  bool ended_ = false;
};

}  // namespace sorvane::engine
